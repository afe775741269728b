/*
 * Switches the main window between its full and compact shapes: it sets the main controller's flag
 * and layout numbers, lays out the views, then applies level, size limits and frame to the window
 * itself. Requests come in as window events or as stream notifications, and the latter are posted
 * to the main queue first. The compact switch waits on a timer, while the full one runs at once.
 * Moves and resizes are saved only while the compact flag is off, and the full switch reads them
 * back, so the flag has to change before the geometry does.
 */
#include "Controller/Main/WindowModeController.h"

#include <QLabel>
#include <QMainWindow>
#include <QScrollArea>
#include <QWidget>

#include <string>

#include "Controller/Main/BasePositionView.h"
#include "Controller/Main/CustomWindow.h"
#include "Controller/Main/MainController.h"
#include "Controller/Main/MainScreen.h"
#include "Controller/Main/WindowGeometry.h"
#include "Manager/CameraManager.h"
#include "Manager/ConfigManager.h"
#include "Manager/LogManager.h"
#include "defaults/UserDefaults.h"
#include "dispatch/MainQueue.h"

using namespace WindowGeometry;

namespace {

// Drops the size limits of the other shape before a frame is applied; Qt would clamp to them.
void clearSizeLimits(QWidget& window) {
  window.setMinimumSize(0, 0);
  window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

}  // namespace

WindowModeController::WindowModeController(Dependencies dependencies)
    : d_(dependencies), self_(std::make_shared<WindowModeController*>(this)) {}

// Empties the shared cell, so a posted closure that still reaches it finds null; once the cell
// itself is released, lock() fails instead.
WindowModeController::~WindowModeController() { *self_ = nullptr; }

bool WindowModeController::isConnected() const { return d_.camera.connectMode->value() == ConnectMode::connected; }

bool WindowModeController::isSimpleMode() const { return d_.window.isSimpleMode; }

void WindowModeController::layout() { d_.window.layoutViews(); }

void WindowModeController::showSimpleUI(bool simple) {
  // The menu bar sits inside the window here, not at the top of the screen: the compact strip
  // would lose a sixth of its height to it.
  if (auto* top = qobject_cast<QMainWindow*>(d_.window.window())) {
    if (QWidget* menu = top->menuWidget()) menu->setVisible(!simple);
  }
  if (d_.showBoardsSimpleUI) d_.showBoardsSimpleUI(simple);
}

// Hides the notification and cancels a running edit at once, but leaves the flag and the geometry
// to applyCompactWindow(). Until the timer fires, isSimpleMode() goes on answering false.
bool WindowModeController::enterSimpleMode() {
  d_.window.notifyView->setHidden(true);
  if (d_.window.isEditing()) {
    d_.window.onClickEditCancel();
    layout();
  }
  // Timers that are no longer active go before the new one is added, so the list does not grow
  // with each switch.
  std::erase_if(compactSwitches_, [](const Timer& timer) { return !timer.isActive(); });
  compactSwitches_.push_back(d_.scheduler.scheduleAfter(kCompactDelay, [this] { applyCompactWindow(); }));
  return false;
}

void WindowModeController::applyCompactWindow() {
  const auto screen = d_.screen.frame();
  if (!screen) return;
  MainController& w = d_.window;
  w.basePositionView->setHidden(true);
  // Set before the geometry changes: windowDidResize() and windowDidMove() save nothing while it
  // is true, so the strip's frame does not overwrite the remembered full one.
  w.isSimpleMode = true;
  w.scrollView->setHidden(true);
  if (d_.config.showPowerby) w.powerbyImage->setHidden(true);
  w.smallControlBoardView->setHidden(false);
  w.controlBoardWidth = compactBoardWidth;
  w.controlViewBottomNavigator = compactBottom;
  w.showNavigator(false);
  showSimpleUI(true);
  layout();
  // Without a window the views still take their compact shape; only level, limits and frame are
  // left out.
  if (!window_) return;
  const auto format = d_.camera.cameraFormat();
  const QRect frame = compactFrame(*screen, format.width, format.height);
  setWindowLevel(*window_, WindowLevel::floating);
  clearSizeLimits(*window_);
  window_->setGeometry(frame);
  window_->setMinimumSize(frame.size());
  // The strip's height is fixed, its width may grow to the screen's: a window manager offers
  // no maximise for a window of one fixed size, and maximise is the strip's way back to full.
  window_->setMaximumSize(screen->width(), frame.height());
  window_->update();
}

void WindowModeController::applyFullWindow() {
  MainController& w = d_.window;
  w.updateNotificationBar();
  // Unlike the compact switch, this one stops before touching the flag or the layout numbers when
  // no window is set.
  if (!window_) return;
  if (d_.camera.cameraFormat().enableVFov && d_.camera.is360Camera()) w.basePositionView->setHidden(false);
  w.isSimpleMode = false;
  w.scrollView->setHidden(false);
  w.smallControlBoardView->setHidden(true);
  w.controlBoardWidth = fullBoardWidth;
  w.controlViewBottomNavigator = 0;
  w.setSplitWindow(d_.config.defaultLargeNavigator);
  layout();
  showSimpleUI(false);
  if (d_.config.showPowerby) w.powerbyImage->setHidden(false);

  // Read before the limits change: the flag is already off, so a resize caused by raising the
  // minimum could be saved over the remembered size.
  QRect frame(savedFullOrigin(d_.defaults).value_or(QPoint(0, 0)), savedFullSize(d_.defaults));
  const auto screen = d_.screen.frame();
  // A frame left on a screen that is gone would leave the window out of reach.
  if (screen && !frame.intersects(d_.screen.availableGeometry().value_or(*screen))) frame = centred(frame, *screen);
  setWindowLevel(*window_, WindowLevel::normal);
  clearSizeLimits(*window_);
  if (screen) {
    // The limits go on before the frame here, so Qt cuts a saved size larger than the screen down
    // to it.
    window_->setMinimumSize(minimumFullSize);
    window_->setMaximumSize(screen->size());
  }
  window_->setGeometry(frame);
  window_->update();
}

// While connected in the full shape, a minimise request becomes a switch to the strip and is
// itself declined; otherwise the window may minimise as usual.
bool WindowModeController::shouldMiniaturize() {
  if (isSimpleMode() || !isConnected()) return true;
  enterSimpleMode();
  return false;
}

void WindowModeController::zoomWindow() {
  if (isSimpleMode()) {
    applyFullWindow();
    return;
  }
  if (!window_) return;
  const auto available = d_.screen.availableGeometry();
  if (!available) return;
  // The whole frame, title bar included, fills the available area from its top left.
  const QMargins decoration(window_->geometry().left() - window_->frameGeometry().left(),
                            window_->geometry().top() - window_->frameGeometry().top(),
                            window_->frameGeometry().right() - window_->geometry().right(),
                            window_->frameGeometry().bottom() - window_->geometry().bottom());
  // With a title bar 30 high and no side borders, an available area of 1920 x 1040 leaves a client
  // area of 1920 x 1010 that starts 30 lower.
  const QRect client = available->marginsRemoved(decoration);
  clearSizeLimits(*window_);
  window_->setMinimumSize(minimumFullSize);
  window_->setMaximumSize(client.size());
  window_->setGeometry(client);
  window_->update();
}

// Covers the screen by geometry alone, without Qt's full-screen state, and under whatever size
// limits are in force.
void WindowModeController::toggleFullScreenWindow() {
  if (!window_) return;
  const auto screen = d_.screen.frame();
  if (!screen) return;
  window_->setGeometry(*screen);
  window_->update();
}

void WindowModeController::handleKeyDown(QKeyEvent* event) { d_.window.handleWindowKey(event); }

void WindowModeController::windowDidResize() {
  MainController& w = d_.window;
  w.placeBasePanel();
  layout();
  if (isConnected()) {
    w.updateControlViewAspect();
    w.updateNavigatorSize();
    w.updateFocusRect();
    w.updateBannerArea();
  }
  w.scheduleBoardFrameUpdate();
  if (isSimpleMode() || !window_) return;
  saveFullSize(d_.defaults, window_->geometry().size());
}

void WindowModeController::windowDidMove() {
  if (isSimpleMode() || !window_) return;
  // The client area's corner is stored because applyFullWindow() passes it to setGeometry(), which
  // also takes client coordinates. Storing the outer frame's corner would move the window up by
  // its title bar at each restore.
  saveFullOrigin(d_.defaults, window_->geometry().topLeft());
}

bool WindowModeController::windowShouldClose() { return d_.window.shutdownApplication(); }

void WindowModeController::streamStateDidChange(bool streaming) {
  // Captures the shared cell weakly instead of `this`, since the object may be destroyed before
  // the queue reaches the closure.
  d_.mainQueue.Post([weak = std::weak_ptr(self_), streaming] {
    if (auto self = weak.lock(); self && *self) (*self)->applyStreamState(streaming);
  });
}

void WindowModeController::applyStreamState(bool streaming) {
  if (streaming) {
    if (!isSimpleMode()) enterSimpleMode();
    return;
  }
  // The output size returns to 1280 x 720 at the end of a stream even when the window is already
  // full.
  applyResolution(defaultFullSize.width(), defaultFullSize.height());
  if (isSimpleMode()) applyFullWindow();
}

// 1920 x 1080 passes. 1921 x 1080 fails on its odd width, and 2160 x 3840 fails because the limits
// are not swapped for portrait.
bool WindowModeController::isAcceptableOutputSize(std::int32_t width, std::int32_t height) {
  return width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0 && width <= kMaxOutputWidth &&
         height <= kMaxOutputHeight;
}

void WindowModeController::resolutionDidChange(std::int32_t width, std::int32_t height) {
  // Checked on the calling thread before anything is posted, so a refused size leaves the current
  // one in place.
  if (!isAcceptableOutputSize(width, height)) {
    if (d_.log) {
      d_.log->warning("output size refused: " + std::to_string(width) + " x " + std::to_string(height));
    }
    return;
  }
  d_.mainQueue.Post([weak = std::weak_ptr(self_), width, height] {
    if (auto self = weak.lock(); self && *self) (*self)->applyResolution(width, height);
  });
}

// Does no checking of its own: resolutionDidChange() filters its sizes first, and
// applyStreamState() passes the fixed default.
void WindowModeController::applyResolution(int width, int height) {
  d_.window.outputWidth = width;
  d_.window.outputHeight = height;
  d_.camera.setOutputResolution(width, height);
  d_.window.updateMetalViewModes();
}
