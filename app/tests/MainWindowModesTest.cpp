// The main controller inside the program's top-level window with its two shapes bound (relay
// requests from the relay's thread, the compact and full switches, closing, the launch screen)
// and region editing installed on its preview. Offscreen on one 1440 x 900 screen, virtual time,
// a manual main queue.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>

#include <thread>

#include "APIService/TarrowinAPIManager.h"
#include "AppDelegate.h"
#include "Binding/LaunchWindow.h"
#include "Binding/MainWindowModes.h"
#include "Binding/RegionEditBinding.h"
#include "Controller/LaunchViewController.h"
#include "Controller/Main/CustomWindow.h"
#include "Controller/Main/MainScreen.h"
#include "Controller/Main/WindowGeometry.h"
#include "LayoutView.h"
#include "LocalHttpServer.h"
#include "MainController.h"
#include "MainWindowFakes.h"
#include "LaidOutFrame.h"
#include "MainWindowFixture.h"
#include "RegionEditFixture.h"
#include "Manager/AppServices.h"
#include "Manager/FixedCameraIdentity.h"
#include "Manager/MachManager.h"
#include "Manager/MachManagerDelegate.h"
#include "RelayHarness.h"
#include "MetalManager.h"
#include "compute/WorkerPool.h"

using namespace std::chrono_literals;
using namespace WindowGeometry;

// The overlay view, made in a file of its own: its border types share names with the window's.
class BorderView;
BorderView* NewBorderView(QWidget* parent);
QWidget* WidgetOf(BorderView* view);
std::int64_t SelectedRectIdOf(const BorderView& view);

namespace {

const QRect kScreen(0, 0, 1440, 900);

class MainWindowModesTest : public MainWindowFixture {
 protected:
  // The window over the relay client, or none yet for a fixture that builds its own (the camera
  // keeps the region observer of the first window it is given, for the life of the manager).
  explicit MainWindowModesTest(bool build = true) {
    camera.applyCameraFormat({1920, 1080, 360, 0, true}, std::nullopt);
    if (build) Build(mach);
  }
  ~MainWindowModesTest() override { Unbuild(); }

  // The controller over `relayPort` in the top-level window, its shapes bound, shown.
  void Build(MachManager& relayPort) {
    // The window takes over the panels' widgets, so a new window needs new ones.
    panels.reset(new Panels{NewBorderView(nullptr), {"sideBoard", &boardView}, {"compactBoard", nullptr}});
    MainController::Dependencies deps{camera, *usb, board,   *panels->overlay,  panels->sideBoard, panels->compactBoard, relayPort,
                                      api,      Config(), delegate, scheduler.clock(), urls,      Log(),          defaults,
                                      mainQueue, scheduler, metal, controlView, navigatorView};
    deps.localize = english;
    deps.imageDir = CORVALLE_APP_RESOURCE_DIR;
    deps.terminate = [this] { ++terminations; };
    deps.timeScale = 0;
    window = std::make_unique<MainController>(std::move(deps));
    if (!top.menuWidget()) {
      top.setMenuBar(new QMenuBar);
      top.menuBar()->addMenu("Corvalle");
    }
    top.setCentralWidget(window.get());
    modes = std::make_unique<MainWindowModes>(MainWindowModes::Parts{
        *window, &top, camera, Config(), defaults, screen, scheduler, mainQueue, nullptr,
        [this](bool simple) { simpleUI.push_back(simple); }});
    top.setGeometry(QRect(100, 100, 1280, 720));
    top.show();
    Drain();
  }
  void Unbuild() {
    modes.reset();
    top.takeCentralWidget();
    window.reset();
  }

  void Drain() {
    for (int i = 0; i < 4; ++i) {
      mainQueue.Drain();
      scheduler.advance(0us);
    }
  }
  void Connect() {
    SetConnected(true);
    Drain();
  }
  // The relay's calls reach the relay client on the client's own thread.
  void FromRelayThread(std::function<void(MachManager&)> call) {
    std::thread relayThread([&] { call(mach); });
    relayThread.join();
  }
  bool Compact() const {
    return window->isSimpleMode && top.geometry() == compactFrame(kScreen, 1920, 1080) &&
           window->scrollView->isHidden() && !window->smallControlBoardView->isHidden();
  }

  MetalManager metal;
  WorkerPool pool{2};
  LayoutView controlView{metal, pool, CORVALLE_APP_RESOURCE_DIR};
  LayoutView navigatorView{metal, pool, CORVALLE_APP_RESOURCE_DIR};
  LayoutView boardView{metal, pool, CORVALLE_APP_RESOURCE_DIR};
  std::vector<std::string> order;
  main_window::BoardViewModelState board{
      Observable<bool>::create(mainQueue, false),
      Observable<EditMode>::create(mainQueue, EditMode::none),
      Observable<bool>::create(mainQueue, false), Observable<QRectF>::create(mainQueue, QRectF())};
  struct Panels {
    BorderView* overlay;  // the window takes it over
    fakes::Board sideBoard, compactBoard;
  };
  std::unique_ptr<Panels> panels;
  // The web service on 127.0.0.1. As a report reaches it, each settings file already on disk
  // is put in `order` by the call that writes it, then the report.
  LocalHttpServer webService{false, "", [this](const LocalHttpServer::Request&) -> std::optional<std::string> {
    if (std::filesystem::exists(CachedPath("Custom config.json"))) order.push_back("saveConfigFile");
    if (std::filesystem::exists(CachedPath("Presets.json"))) order.push_back("savePresetFile");
    order.push_back("versionCheck");
    return LocalHttpServer::Answer(200, R"({"success": true, "errors": [], "data": {}})");
  }};
  RecordingDesktop urls;
  // The web-service client and the application delegate over the test's settings, log and clock.
  FixedCameraIdentity identity;
  TarrowinAPIManager api{Config(), system, identity, Log(), TarrowinAPIOptions{webService.base(false) + "/", 60000ms}};
  AppServices services{app, system, defaults, Config(), *languages, Log(), identity, api, urls, scheduler.clock()};
  AppDelegate delegate{services};
  FixedMainScreen screen{kScreen};
  int terminations = 0;
  std::vector<bool> simpleUI;

  CustomWindow top;
  std::unique_ptr<MainController> window;
  std::unique_ptr<MainWindowModes> modes;
};

TEST_F(MainWindowModesTest, StreamStateFromTheRelayThreadReachesTheHandlerOnTheMainThread) {
  std::vector<std::thread::id> calls;
  window->streamStateHandler = [&](bool) { calls.push_back(std::this_thread::get_id()); };
  FromRelayThread([](MachManager& relay) { relay.streamStateChanged(true); });
  EXPECT_TRUE(calls.empty()) << "nothing runs on the relay's thread";
  mainQueue.Drain();
  EXPECT_EQ(calls, std::vector<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(MainWindowModesTest, RelaySizeRequestSetsTheNavigatorAndCameraSizeOnTheMainQueue) {
  Connect();
  FromRelayThread([](MachManager& relay) { relay.resolutionChangedWithWidth(1920, 1080); });
  EXPECT_EQ(metal.navigatorSize, (SizeF{1280, 720})) << "applied on the main queue only";
  Drain();
  EXPECT_EQ(metal.navigatorSize, (SizeF{1920, 1080}));
  EXPECT_EQ(window->metalView, &boardView);
  EXPECT_EQ(boardView.mode, LayoutMode::navigator) << "the output view draws at the navigator size";
  EXPECT_EQ(camera.outputResolution().width, 1920);
  EXPECT_EQ(camera.outputResolution().height, 1080);

  // Sizes the output cannot take leave the last good one.
  for (auto [w, h] : {std::pair{0, 720}, {1281, 720}, {7680, 4320}, {-2, -2}}) {
    FromRelayThread([w, h](MachManager& relay) { relay.resolutionChangedWithWidth(w, h); });
    Drain();
    EXPECT_EQ(metal.navigatorSize, (SizeF{1920, 1080})) << w << " x " << h;
  }

  // A stream that stops puts the default size back, the full window staying as it is.
  const QRect before = top.geometry();
  FromRelayThread([](MachManager& relay) { relay.streamStateChanged(false); });
  Drain();
  EXPECT_EQ(metal.navigatorSize, (SizeF{1280, 720}));
  EXPECT_EQ(window->outputWidth, 1280);
  EXPECT_EQ(top.geometry(), before);
}

TEST_F(MainWindowModesTest, StreamStartTurnsTheWindowCompactAndStopBringsTheFullWindowBack) {
  Connect();
  saveScreenshot(&top, "bound-full-window-before");
  FromRelayThread([](MachManager& relay) { relay.streamStateChanged(true); });
  Drain();
  EXPECT_FALSE(window->isSimpleMode) << "the switch comes 0.1 s later";
  scheduler.advance(100ms);
  Drain();
  ASSERT_TRUE(Compact()) << "at " << top.geometry().x() << "," << top.geometry().y() << " "
                         << top.geometry().width() << "x" << top.geometry().height();
  EXPECT_EQ(windowLevel(top), WindowLevel::floating);
  EXPECT_TRUE(top.menuWidget()->isHidden()) << "the strip keeps its whole height for the preview";
  EXPECT_EQ(window->controlView->geometry(), QRect(0, 0, 228, 128)) << "the preview fills the strip";
  EXPECT_EQ(simpleUI, std::vector<bool>{true});
  saveScreenshot(&top, "bound-compact-window");

  // A resize of the compact window writes no frame keys; the full window comes back at its own.
  defaults.SetValue(kWindowWidth, 1100.0);
  defaults.SetValue(kWindowHeight, 650.0);
  top.resize(300, 140);
  EXPECT_EQ(defaults.Value(kWindowWidth), nlohmann::json(1100.0));

  FromRelayThread([](MachManager& relay) { relay.streamStateChanged(false); });
  Drain();
  EXPECT_FALSE(window->isSimpleMode);
  EXPECT_EQ(top.geometry().size(), QSize(1100, 650));
  EXPECT_FALSE(window->scrollView->isHidden());
  EXPECT_FALSE(top.menuWidget()->isHidden());
  EXPECT_EQ(windowLevel(top), WindowLevel::normal);
  EXPECT_EQ(simpleUI, (std::vector<bool>{true, false}));
  saveScreenshot(&top, "bound-full-window-after");
}

TEST_F(MainWindowModesTest, MinimiseWhileConnectedGoesCompactAndADisconnectGoesBackFull) {
  top.miniaturize();
  Drain();
  EXPECT_TRUE(top.isMinimized()) << "searching: minimised as usual";
  top.showNormal();
  Drain();

  Connect();
  top.miniaturize();
  scheduler.advance(100ms);
  Drain();
  EXPECT_FALSE(top.isMinimized());
  EXPECT_TRUE(Compact());

  camera.connectMode->setValue(ConnectMode::disconnected);
  Drain();
  EXPECT_FALSE(window->isSimpleMode) << "the controller's disconnect runs the full switch";
  EXPECT_EQ(windowLevel(top), WindowLevel::normal);
}

TEST_F(MainWindowModesTest, ClosingTheWindowRunsTheShutdownOnce) {
  top.close();
  EXPECT_EQ(terminations, 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !order.empty() && api.pendingRequests() == 0; }, 5000));
  EXPECT_EQ(order, (std::vector<std::string>{"saveConfigFile", "savePresetFile", "versionCheck"}));

  // Unbound, the window closes without the controller.
  modes.reset();
  top.show();
  EXPECT_TRUE(top.close());
  EXPECT_EQ(terminations, 1);
  EXPECT_EQ(window->streamStateHandler, nullptr);
}

// The program's start: the launch screen in the top-level window, its timer on the scheduler,
// then the bound main controller in its place, full or (settings and camera asking) compact.
TEST_F(MainWindowModesTest, LaunchScreenForThreeSecondsThenTheMainWindowInItsPlace) {
  struct Case {
    bool defaultSimple;
    bool connected;
    bool compact;
  } cases[] = {{false, false, false}, {true, false, false}, {true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("defaultSimple ") + (c.defaultSimple ? "on" : "off") + ", camera " +
                 (c.connected ? "connected" : "searching"));
    top.takeCentralWidget();
    top.hide();  // as in the program: the window shows with the launch screen
    window->isSimpleMode = false;
    Config().defaultSimple = c.defaultSimple;
    int made = 0;
    LaunchWindow launchWindow(top, screen,
                              {Config(), defaults, nullptr, camera, mach, screen, scheduler,
                               [&]() -> MainControllerSlot {
                                 ++made;
                                 return {window.get(), [this] { return modes->modes().enterSimpleMode(); }};
                               },
                               english, nullptr, "2.4.0"});
    QPointer<LaunchViewController> launch = launchWindow.launch();
    const std::size_t searchesBefore = searches();
    launchWindow.start();
    if (c.connected) Connect();  // the search finds the camera before the launch screen ends
    // The program binds the shapes only with the main controller: the launch frame is not kept.
    for (const char* key : {kWindowWidth, kWindowHeight, kWindowX, kWindowY}) defaults.Remove(key);
    EXPECT_EQ(searches(), searchesBefore + 1) << "the launch screen starts the camera search";
    EXPECT_EQ(top.geometry(), QRect(320, 200, 800, 500)) << "centred";
    EXPECT_TRUE(top.menuWidget()->isHidden());
    top.layout()->activate();
    if (!c.defaultSimple && !c.connected) saveScreenshot(&top, "bound-launch-screen");
    EXPECT_EQ(launch->versionLabel->text().toStdString(), "Version 2.4.0");

    scheduler.advance(LaunchViewController::kLaunchDelay - 1ms);
    EXPECT_EQ(made, 0);
    scheduler.advance(1ms);
    scheduler.advance(WindowModeController::kCompactDelay);
    Drain();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(launch.isNull()) << "the launch screen is gone";
    ASSERT_EQ(top.centralWidget(), window.get());
    EXPECT_FALSE(top.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(top.menuWidget()->isHidden(), c.compact);
    if (c.compact) {
      EXPECT_TRUE(Compact());
    } else {
      EXPECT_FALSE(window->isSimpleMode);
      EXPECT_EQ(top.geometry(), QRect(80, 90, 1280, 720)) << "the default size, centred";
    }
  }
}

// --- Region editing on the preview --------------------------------------------------------------

class RegionEditBindingTest : public MainWindowModesTest {
 protected:
  RegionEditBindingTest() {
    Connect();
    // The real overlay over the preview, where the program has it.
    borderView = NewBorderView(window->controlView);
    overlayWidget = WidgetOf(borderView);
    overlayWidget->setGeometry(QRect(QPoint(0, 0), window->controlView->size()));
    overlayWidget->raise();
    editing = std::make_unique<RegionEditBinding>(RegionEditBinding::Parts{
        *window, *borderView, Always(service),
        DetectionSwitches{autoDetect, Observable<bool>::create(mainQueue, false),
                          Observable<bool>::create(mainQueue, false)},
        board.editMode, Config(),
        [] {
          RegionEditState state;
          state.cameraWidth = 1920, state.cameraHeight = 1080;
          state.is360Camera = true, state.connected = true;
          return state;
        },
        CORVALLE_APP_RESOURCE_DIR, english});
  }

  // A left click at the middle of the preview, delivered to the overlay on top of it.
  void ClickTheMiddle() {
    const QPointF middle(overlayWidget->width() / 2.0, overlayWidget->height() / 2.0);
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, middle, overlayWidget->mapToGlobal(middle), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(overlayWidget, &event);
    }
  }
  bool KeyToTheWindow(int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &event);
    return event.isAccepted();
  }

  BorderView* borderView = nullptr;
  QWidget* overlayWidget = nullptr;
  RecordingRegionEditService service;
  std::shared_ptr<Observable<bool>> autoDetect = Observable<bool>::create(mainQueue, false);
  std::unique_ptr<RegionEditBinding> editing;
};

TEST_F(RegionEditBindingTest, AClickOnTheOverlayHoldsTheRegionInCameraPixelsAndArrowKeysMoveIt) {
  ASSERT_GT(window->controlView->width(), 0);
  const double scale = 1920.0 / window->controlView->width();
  EXPECT_DOUBLE_EQ(window->controlViewWidthMultiple, scale);
  const int cx = static_cast<int>(overlayWidget->width() / 2.0 * scale);
  const int cy = static_cast<int>(overlayWidget->height() / 2.0 * scale);
  service.regions = {{7, {cx - 200, cy - 200, 400, 400}}};

  ClickTheMiddle();
  ASSERT_FALSE(service.log.empty()) << "the overlay's events reach the editor";
  EXPECT_EQ(service.log.front(), "FindRect " + std::to_string(cx) + " " + std::to_string(cy));
  EXPECT_EQ(service.held, 7);
  EXPECT_EQ(SelectedRectIdOf(*borderView), 7) << "the overlay shows the selection";

  EXPECT_TRUE(KeyToTheWindow(Qt::Key_Up));
  EXPECT_TRUE(KeyToTheWindow(Qt::Key_Left));
  EXPECT_EQ(service.regions[0].rect.y, cy - 205);
  EXPECT_EQ(service.regions[0].rect.x, cx - 205);
  KeyToTheWindow(Qt::Key_A);
  EXPECT_EQ(service.regions[0].rect.x, cx - 205) << "other keys move nothing";
  // A key the top-level window gets from outside the controller goes the window delegate's way.
  if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(&top, &down);
  EXPECT_EQ(service.regions[0].rect.y, cy - 200);

  editing.reset();
  EXPECT_EQ(window->keyHandler, nullptr);
  service.log.clear();
  ClickTheMiddle();
  EXPECT_TRUE(service.log.empty()) << "unbound, the preview edits nothing";
}

TEST_F(RegionEditBindingTest, TheApplicationMenusRegionActionsRunTheCommands) {
  const main_window::MenuEvents events = window->menuEvents();
  events.menuAutoDetectEvent();
  EXPECT_TRUE(autoDetect->value());
  events.menuCleanAllEvent();
  events.menuTrackAllEvent();
  events.menuUntrackAllEvent();
  EXPECT_EQ(service.log, (std::vector<std::string>{"ClearAllRect", "TrackAllRects", "UntrackAllRects"}));
  EXPECT_FALSE(editing->performMenuAction("menuFormatDisk"));
  events.menuWebsiteEvent();
  EXPECT_EQ(urls.opened, std::vector<std::string>{MainController::kWebsite}) << "the window's own action";
}

// --- The real relay ---------------------------------------------------------------------------

// The window over the program's relay client, connected to a relay on a private socket.
class RealRelayWindowTest : public MainWindowModesTest {
 protected:
  RealRelayWindowTest() : MainWindowModesTest(false) {
    MachManager::Options options;
    options.socketPath = relayServer.path();
    options.mainQueue = &mainQueue;
    client = std::make_unique<MachManager>(std::move(options));
    Build(*client);
    Connect();
  }
  ~RealRelayWindowTest() override { Unbuild(); }

  // Runs the window's queues until `done`, at most five seconds.
  template <typename Predicate>
  bool Eventually(Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Drain();
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  RunningRelay relayServer;
  std::unique_ptr<MachManager> client;
};

TEST_F(RealRelayWindowTest, ACameraAskingForASizeGetsTheWindowsPictureAtThatSizeAndTheWindowTurnsCompact) {
  ASSERT_TRUE(relayServer.error().empty()) << relayServer.error();
  ASSERT_TRUE(Eventually([&] { return client->registrations() >= 1; }));
  auto virtualCamera = ::Camera(relayServer.path());
  ASSERT_TRUE(relayServer.idle());

  virtualCamera->changeResolution(1920, 1080);
  ASSERT_TRUE(Eventually([&] { return metal.navigatorSize == SizeF{1920, 1080}; }));
  EXPECT_EQ(camera.outputResolution().width, 1920);
  EXPECT_EQ(camera.outputResolution().height, 1080);
  EXPECT_EQ(client->currentWidth(), 1920);

  // The navigator view's read-back at the new size is the frame the camera receives.
  metal.vxdPixelBuffer = MarkedFrame(1920, 1080, 7);
  camera.onLayoutUpdate(LaidOutFrame({}, {}));
  ASSERT_TRUE(Eventually([&] { return client->framesSent() >= 1; }));
  const auto event = virtualCamera->next(2s);
  ASSERT_EQ(event.kind, RelayCameraClient::Event::Kind::Frame);
  EXPECT_EQ(event.frame->width(), 1920);
  EXPECT_EQ(event.frame->height(), 1080);

  // A camera receiving the stream turns the window compact.
  ASSERT_TRUE(Eventually([&] {
    scheduler.advance(WindowModeController::kCompactDelay);
    return window->isSimpleMode;
  }));
  EXPECT_TRUE(Compact());
}

// Nothing tells the window when a camera is done with a picture: a camera that falls behind
// must still find in every frame the picture announced with it, never a later one.
TEST_F(RealRelayWindowTest, ACameraThatPausesReceivesEachPictureAsItWasAnnounced) {
  ASSERT_TRUE(relayServer.error().empty()) << relayServer.error();
  ASSERT_TRUE(Eventually([&] { return client->registrations() >= 1; }));
  auto virtualCamera = ::Camera(relayServer.path());
  ASSERT_TRUE(relayServer.idle());
  KetrelRoiPair whole;
  whole.mutable_src_rect().set_rect({0, 0, 64, 64});
  whole.mutable_dst_rect().set_rect({0, 0, 1280, 720});
  for (std::uint64_t i = 1; i <= 40; ++i) {  // the camera reads nothing meanwhile
    auto picture = PixelBuffer::Create(PixelFormat::NV12FullRange, 64, 64);  // grey i: B, G, R are i
    for (auto& byte : picture->mutablePlane(0)) byte = static_cast<std::uint8_t>(i);
    for (auto& byte : picture->mutablePlane(1)) byte = 128;
    picture->setSequence(i);
    metal.setEffectTexture(picture);
    camera.onLayoutUpdate(LaidOutFrame({whole}, {}));
    ASSERT_TRUE(Eventually([&] { return client->framesSent() >= i; })) << "picture " << i;
    ASSERT_TRUE(relayServer.idle());
  }
  int received = 0;
  for (auto e = virtualCamera->next(1s); e.kind == RelayCameraClient::Event::Kind::Frame; e = virtualCamera->next(200ms)) {
    ++received;
    const auto pixels = e.frame->plane(0);
    const std::size_t centre = 360 * e.frame->stride() + 640 * 4;
    EXPECT_EQ(pixels[centre], e.descriptor.sequence) << "the buffer announced as picture " << e.descriptor.sequence;
  }
  EXPECT_GT(received, 1);
}

}  // namespace
