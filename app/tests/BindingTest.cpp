// Qt's native-interface header declares X11's global `Display`, which meets the camera's
// display-mode enum here; nothing here uses the native interface.
#define QGUIAPPLICATION_PLATFORM_H
#include <gtest/gtest.h>

#include <QApplication>

#include "Binding/BorderViewOverlay.h"
#include "Binding/ObservableMirror.h"
#include "Manager/CameraManagerTypes.h"
#include "dispatch/ManualMainQueue.h"

namespace {

// The manager's state moving on while the window copy's delivery is still queued must end with
// both sides at the newest state: the window's delivery of an older value must not be written
// back over the manager's newer one.
TEST(ObservableMirror, AQueuedWindowDeliveryNeverWritesAnOlderValueBack) {
  ManualMainQueue queue;
  auto camera = Observable<ConnectMode>::create(queue, ConnectMode::searching);
  auto window = Observable<main_window::ConnectMode>::create(queue, main_window::ConnectMode::searching);
  mirrorByRawValue(camera, window);
  std::vector<ConnectMode> seen;
  camera->addValueChanged([&](ConnectMode mode) { seen.push_back(mode); });

  camera->setValue(ConnectMode::connecting);
  ASSERT_TRUE(queue.RunOne());  // the window copy takes connecting; its own delivery is queued
  camera->setValue(ConnectMode::connected);  // queued behind the window's delivery
  queue.Drain();

  EXPECT_EQ(camera->value(), ConnectMode::connected);
  EXPECT_EQ(window->value(), main_window::ConnectMode::connected);
  EXPECT_EQ(seen, (std::vector<ConnectMode>{ConnectMode::connecting, ConnectMode::connected}));
}

// A file taking the camera's place disconnects and connects again before the window's turn:
// both deliveries read "connected", and the window must still hear of the new connection.
TEST(ObservableMirror, AReconnectionTheWindowAlreadyShowsStillReachesItsObservers) {
  ManualMainQueue queue;
  auto camera = Observable<ConnectMode>::create(queue, ConnectMode::connected);
  auto window = Observable<main_window::ConnectMode>::create(queue, main_window::ConnectMode::connected);
  mirrorByRawValue(camera, window);
  int connections = 0;
  window->addValueChanged([&](main_window::ConnectMode mode) { connections += mode == main_window::ConnectMode::connected; });
  camera->setValue(ConnectMode::disconnected);
  camera->setValue(ConnectMode::connected);
  queue.Drain();
  EXPECT_GT(connections, 0);
  EXPECT_EQ(camera->value(), ConnectMode::connected);
}

TEST(ObservableMirror, TheWindowsOwnWriteReachesTheManager) {
  ManualMainQueue queue;
  auto camera = Observable<Display>::create(queue, Display::compose);
  auto window = Observable<main_window::Display>::create(queue, main_window::Display::compose);
  mirrorByRawValue(camera, window);
  window->setValue(main_window::Display::audioFit);
  queue.Drain();
  queue.Drain();
  EXPECT_EQ(camera->value(), Display::audioFit);
  EXPECT_EQ(window->value(), main_window::Display::audioFit);
}

// Every field of the window's border reaches the overlay view, the mode by raw value.
TEST(BorderViewOverlay, HandsEveryFieldToTheView) {
  static int argc = 1;
  static char name[] = "app_binding_test";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);  // lives to the end of the program
  BorderView view(CORVALLE_APP_RESOURCE_DIR);
  BorderViewOverlay overlay(view);
  main_window::BorderProperty border;
  border.points = {{1, 2}, {1, 5}, {4, 5}, {4, 2}, {1, 2}};
  border.width = 3;
  border.height = 3;
  border.lineWidth = 2.5f;
  border.lineAlpha = 0.5f;
  border.mode = main_window::BorderMode::pip;
  border.name = "n";
  border.title = "t";
  border.company = "c";
  border.hasTag = border.hasPin = border.hasAnchor = border.hasIgnore = border.isDashed = true;
  border.id = 42;
  overlay.setBorders({border});
  ASSERT_EQ(view.borders().size(), 1u);
  const BorderProperty expected{border.points, 3, 3, 2.5f, 0.5f, BorderMode::pip, "n", "t", "c",
                                true, true, true, true, true, 42};
  EXPECT_EQ(view.borders()[0], expected);
  EXPECT_EQ(overlay.view(), &view);
}

}  // namespace
