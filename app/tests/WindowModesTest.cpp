/*
 * Checks how the main window changes between its full, compact and full-screen shapes, and what is
 * saved, hidden or resized on the way. The first tests cover the pure geometry; the fixture then
 * joins a real window, its content and a WindowModeController that acts as both of the window's
 * delegates. Time and the main queue are driven by hand: advance() makes delayed switches due, and
 * mainQueue.Drain() delivers work posted by stream and resolution changes. A test therefore has to
 * do both, in the order the work is chained, before it looks at the result. The remaining tests
 * cover the update prompt's fade, the rounded window mask and the legibility of the menu bar.
 */
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollArea>
#include <QTest>

#include <thread>

#include "APIService/TarrowinAPIManager.h"
#include "AppDelegate.h"
#include "BasePositionView.h"
#include "ConnectController.h"
#include "Controller/Main/CustomWindow.h"
#include "Controller/Main/MainScreen.h"
#include "Controller/Main/MainWindowController.h"
#include "Controller/Main/UpdateController.h"
#include "Controller/Main/UpdatePromptHolder.h"
#include "Controller/Main/WindowGeometry.h"
#include "Controller/Main/WindowModeController.h"
#include "LayoutView.h"
#include "MainController.h"
#include "MainWindowFakes.h"
#include "MainWindowFixture.h"
#include "Manager/AppServices.h"
#include "Manager/FixedCameraIdentity.h"
#include "desktop/RecordingDesktop.h"
#include "MetalManager.h"
#include "PixelCount.h"
#include "compute/WorkerPool.h"

using namespace std::chrono_literals;
using namespace WindowGeometry;

// The overlay view, made in a file of its own: its border types share names with the window's.
class BorderView;
// The type stays incomplete in these tests, which is enough to pass a reference on to the
// controller.
BorderView* NewBorderView(QWidget* parent);

namespace {

// The expected frames below are worked out from this size, so changing it changes them all.
const QRect kScreen(0, 0, 1440, 900);

// The preview is 128 high and keeps the picture's shape: 1920 x 1080 gives 1920 * 128 / 1080 =
// 227.55, rounded to 228. A zero or negative side counts as 16:9, which gives 228 as well.
TEST(WindowGeometryTest, CompactWidthRoundsHalfAwayFromZero) {
  struct Case {
    int width, height, expected;
  } cases[] = {
      {1920, 1080, 228},  // 227.55...
      {1280, 720, 228},
      {3840, 1080, 455},  // 455.11...
      {4992, 1248, 512},
      {200, 128, 200},
      {0, 0, 228},  // no usable size: 16:9
      {1920, -1, 228},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compactPreviewWidth(c.width, c.height), c.expected) << c.width << " x " << c.height;
  }
}

TEST(WindowGeometryTest, CompactFrameSitsNearTheUpperRightInTopLeftCoordinates) {
  // The width is the 228 preview plus 40. The left edge is 1440 - 268 - 100 = 1072, and the top is
  // a tenth of the screen height, 90 here and 108 on the 1080 screen below.
  EXPECT_EQ(compactFrame(kScreen, 1920, 1080), QRect(1072, 90, 268, 128));
  // A screen that does not start at the origin moves the frame with it.
  EXPECT_EQ(compactFrame(QRect(1440, 0, 1920, 1080), 1920, 1080), QRect(1440 + 1920 - 268 - 100, 108, 268, 128));
}

// A missing or non-numeric side, or one too large for a window size such as 1e300, gives the
// default for both sides. One side below the minimum gives the minimum for both: 500 x 800 becomes
// 640 x 360, not 640 x 800.
TEST(WindowGeometryTest, SavedSizeFallsBackToDefaultOrMinimum) {
  struct Case {
    nlohmann::json width, height;
    QSize expected;
  } cases[] = {
      {nullptr, nullptr, {1280, 720}},
      {500.0, 800.0, {640, 360}},
      {800.0, 300.0, {640, 360}},
      {1000.0, 600.0, {1000, 600}},
      {"1000", 600.0, {1280, 720}},
      {1000, 600, {1000, 600}},  // integers are numbers too
      {1000.0, nullptr, {1280, 720}},
      {1e300, 600.0, {1280, 720}},
  };
  for (const auto& c : cases) {
    MemoryUserDefaults defaults;
    // A null in the table means the key is not stored at all.
    if (!c.width.is_null()) defaults.SetValue(kWindowWidth, c.width);
    if (!c.height.is_null()) defaults.SetValue(kWindowHeight, c.height);
    EXPECT_EQ(savedFullSize(defaults), c.expected) << c.width << " x " << c.height;
  }
  MemoryUserDefaults defaults;
  EXPECT_FALSE(savedFullOrigin(defaults));
  defaults.SetValue(kWindowX, 10.0);
  EXPECT_FALSE(savedFullOrigin(defaults));
  // A truth value is not accepted as a coordinate, and one valid coordinate is not enough for an
  // origin.
  defaults.SetValue(kWindowY, true);
  EXPECT_FALSE(savedFullOrigin(defaults));
  defaults.SetValue(kWindowY, 20.0);
  EXPECT_EQ(savedFullOrigin(defaults), QPoint(10, 20));
}

// The main controller in the window the modes shape, over the camera manager (a 360 camera at
// 1920 x 1080, searching), the relay client and the test's settings; its boards are empty panels.
class WindowModesTest : public MainWindowFixture {
 protected:
  // Runs as the initialiser of the content member, so whatever it reads has to be declared above
  // that member. It returns a bare pointer because the window takes ownership in SetUp.
  MainController* makeContent() {
    camera.applyCameraFormat({1920, 1080, 360, 0, true}, std::nullopt);
    MainController::Dependencies deps{camera, *usb,      board,    *NewBorderView(nullptr), sideBoard, compactBoard,
                                      mach,   api,       Config(), delegate, scheduler.clock(), urls,    Log(),
                                      defaults, mainQueue, scheduler, metal,  controlView,  navigatorView};
    deps.localize = english;
    deps.imageDir = CORVALLE_APP_RESOURCE_DIR;
    deps.terminate = [this] { ++terminations; };
    deps.timeScale = 0;
    auto* made = new MainController(std::move(deps));
    // Returning true marks the key as handled; the recorded codes show which keys arrived.
    made->keyHandler = [this](QKeyEvent* event) {
      keys.push_back(event->key());
      return true;
    };
    return made;
  }

  void SetUp() override {
    window.setMenuBar(new QMenuBar);
    window.menuBar()->addMenu("Corvalle");
    window.setCentralWidget(content);
    window.customWindowDelegate = &modes;
    window.windowDelegate = &modes;
    modes.setWindow(&window);
    // Several tests compare with this frame to show that the window was left alone.
    window.setGeometry(QRect(50, 60, 900, 600));
    window.show();
    Drain();
    // Placing the test window is not a user's choice.
    for (const char* key : {kWindowWidth, kWindowHeight, kWindowX, kWindowY}) defaults.Remove(key);
  }
  // modes is declared after the window and so is destroyed first. Without this the window would be
  // torn down with delegates that no longer exist.
  void TearDown() override {
    window.customWindowDelegate = nullptr;
    window.windowDelegate = nullptr;
  }

  // Work on the queue may schedule more and the other way round, so the two take turns for four
  // rounds. Advancing by zero runs what is already due without moving the clock.
  void Drain() {
    for (int i = 0; i < 4; ++i) {
      mainQueue.Drain();
      scheduler.advance(0us);
    }
  }

  // Dereferences content and so can be used only once that is made. The last entry records each
  // switch of the boards; controllers built in the tests without it simply have no such callback.
  WindowModeController::Dependencies dependencies() {
    return {*content, camera, Config(), defaults, screen, scheduler, mainQueue, &Log(),
            [this](bool simple) { simpleUI.push_back(simple); }};
  }

  // From here on the order of the members matters. The content borrows the views, boards, web
  // service and delegate, so they are built before it and outlive it.
  MetalManager metal;
  WorkerPool pool{2};
  LayoutView controlView{metal, pool, CORVALLE_APP_RESOURCE_DIR};
  LayoutView navigatorView{metal, pool, CORVALLE_APP_RESOURCE_DIR};
  LayoutView boardView{metal, pool, CORVALLE_APP_RESOURCE_DIR};
  main_window::BoardViewModelState board{
      Observable<bool>::create(mainQueue, false), Observable<EditMode>::create(mainQueue, EditMode::none),
      Observable<bool>::create(mainQueue, false), Observable<QRectF>::create(mainQueue, QRectF())};
  fakes::Board sideBoard{"sideBoard", &boardView}, compactBoard{"compactBoard", nullptr};  // the window adopts their views
  // The web service nobody serves: the close's report goes nowhere.
  FixedCameraIdentity identity;
  RecordingDesktop urls;
  TarrowinAPIManager api{Config(), system, identity, Log(), TarrowinAPIOptions{"http://127.0.0.1:9/", 1000ms}};
  AppServices services{app, system, defaults, Config(), *languages, Log(), identity, api, urls, scheduler.clock()};
  AppDelegate delegate{services};
  std::vector<int> keys;  // what reached the controller's key handling
  std::vector<bool> simpleUI;  // the boards' switches
  int terminations = 0;

  QtMainScreen screen;  // the configured offscreen screen
  MainController* content = makeContent();  // the window below owns it once set
  // Declared after everything the content borrows, because destroying the window also deletes the
  // content.
  CustomWindow window;
  WindowModeController modes{dependencies()};
};

TEST_F(WindowModesTest, CompactSwitchRunsAfterTheDelayAndShapesTheWindow) {
  ASSERT_EQ(screen.frame(), kScreen);
  // Shown first, so that finding it hidden below proves the switch did it.
  content->notifyView->show();
  board.editMode->setValue(EditMode::ignore);
  // The call only schedules the switch and returns false, but the notice is hidden and the edit
  // cancelled at once.
  EXPECT_FALSE(modes.enterSimpleMode());
  EXPECT_TRUE(content->notifyView->isHidden());
  EXPECT_EQ(board.editMode->value(), EditMode::none) << "the edit is cancelled";
  // 99 ms and then 1 ms more pin the delay at exactly 100 ms.
  advance(99ms);
  EXPECT_FALSE(modes.isSimpleMode());
  EXPECT_EQ(window.geometry(), QRect(50, 60, 900, 600));

  advance(1ms);
  EXPECT_TRUE(modes.isSimpleMode());
  EXPECT_EQ(window.geometry(), QRect(1072, 90, 268, 128));
  EXPECT_EQ(window.minimumSize(), QSize(268, 128));
  EXPECT_EQ(window.maximumSize(), QSize(1440, 128)) << "not one fixed size: the manager offers maximise";
  EXPECT_EQ(windowLevel(window), WindowLevel::floating);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(content->controlBoardWidth, compactBoardWidth);
  EXPECT_EQ(content->controlViewBottomNavigator, -41);
  EXPECT_TRUE(content->basePositionView->isHidden());
  EXPECT_TRUE(content->scrollView->isHidden());
  EXPECT_TRUE(content->powerbyImage->isHidden());
  EXPECT_FALSE(content->smallControlBoardView->isHidden());
  EXPECT_TRUE(content->navigatorView->isHidden());
  EXPECT_TRUE(window.menuWidget()->isHidden()) << "the strip keeps its whole height for the preview";
  EXPECT_EQ(simpleUI, std::vector<bool>{true});
  // Lets Qt handle pending layout and paint events before the picture is taken.
  QTest::qWait(1);
  saveScreenshot(&window, "compact-window");

  // The window manager's maximise of the strip is zoom: the full window comes back.
  window.setWindowState(Qt::WindowMaximized);
  EXPECT_FALSE(modes.isSimpleMode());
  EXPECT_FALSE(window.windowState().testFlag(Qt::WindowMaximized));
  EXPECT_EQ(windowLevel(window), WindowLevel::normal);
  // SetUp removed the saved frame and the compact window stores none, so the default size applies.
  EXPECT_EQ(window.geometry().size(), defaultFullSize);
}

// Each request keeps its own 100 ms delay: the first switch comes at 100 ms and the second at 150
// ms. The second must not toggle back or move the window, so the frame stays and the boards are
// told true twice.
TEST_F(WindowModesTest, TwoQuickRequestsRepeatTheSameSwitch) {
  modes.enterSimpleMode();
  advance(50ms);
  modes.enterSimpleMode();
  advance(50ms);
  EXPECT_EQ(window.geometry(), QRect(1072, 90, 268, 128));
  advance(50ms);
  EXPECT_EQ(window.geometry(), QRect(1072, 90, 268, 128));
  EXPECT_EQ(simpleUI, (std::vector<bool>{true, true}));
}

TEST_F(WindowModesTest, WithoutAScreenNothingIsResized) {
  // A screen without a value stands for no display. The compact switch, zoom and full screen all
  // have to leave the frame as it is.
  FixedMainScreen none{std::nullopt};
  WindowModeController headless({*content, camera, Config(), defaults, none, scheduler, mainQueue, &Log()});
  headless.setWindow(&window);
  headless.enterSimpleMode();
  advance(100ms);
  EXPECT_FALSE(headless.isSimpleMode());
  headless.zoomWindow();
  headless.toggleFullScreenWindow();
  EXPECT_EQ(window.geometry(), QRect(50, 60, 900, 600));
}

TEST_F(WindowModesTest, SavedFrameRoundTripsWithoutGrowing) {
  saveFullSize(defaults, QSize(1000, 640));
  saveFullOrigin(defaults, QPoint(120, 80));
  // A company record without a notice: the full switch's notification bar hides the bell.
  delegate.companyModel = CompanyModel{};
  content->notifyView->show();
  // Every round reads the frame that the previous one saved. Mixing the frame with decoration and
  // the client area would make the window grow or creep a little each time.
  for (int launch = 0; launch < 3; ++launch) {
    modes.applyFullWindow();
    // The move and resize events arrive here, and handling them writes the saved frame again.
    QTest::qWait(1);
    EXPECT_EQ(window.geometry(), QRect(120, 80, 1000, 640)) << "round " << launch;
    EXPECT_EQ(savedFullSize(defaults), QSize(1000, 640));
    EXPECT_EQ(savedFullOrigin(defaults), QPoint(120, 80));
  }
  EXPECT_EQ(window.minimumSize(), minimumFullSize);
  EXPECT_EQ(window.maximumSize(), kScreen.size());
  EXPECT_EQ(windowLevel(window), WindowLevel::normal);
  EXPECT_TRUE(content->notifyView->isHidden());
  EXPECT_EQ(simpleUI.back(), false);
  EXPECT_FALSE(window.menuWidget()->isHidden());

  // The compact window writes no frame keys; its zoom brings back the last full frame.
  modes.enterSimpleMode();
  advance(100ms);
  QTest::qWait(1);
  // Saving the strip's 268 x 128 here would lose the frame that zoom has to bring back.
  EXPECT_EQ(savedFullSize(defaults), QSize(1000, 640));
  EXPECT_EQ(savedFullOrigin(defaults), QPoint(120, 80));
  modes.zoomWindow();
  EXPECT_FALSE(modes.isSimpleMode());
  EXPECT_EQ(window.geometry(), QRect(120, 80, 1000, 640));
}

TEST_F(WindowModesTest, FullWindowUsesTheMinimumAndKeepsTheWindowReachable) {
  // A width of 500 is below the minimum, so both sides fall back. With no saved origin the window
  // goes to the screen's top left corner.
  saveFullSize(defaults, QSize(500, 800));
  modes.applyFullWindow();
  EXPECT_EQ(window.geometry(), QRect(0, 0, 640, 360));

  // A frame saved on a screen that is no longer there comes back centred.
  saveFullSize(defaults, QSize(800, 600));
  saveFullOrigin(defaults, QPoint(5000, 3000));
  modes.applyFullWindow();
  // Centred on 1440 x 900: (1440 - 800) / 2 = 320 and (900 - 600) / 2 = 150.
  EXPECT_EQ(window.geometry(), QRect(320, 150, 800, 600));
}

TEST_F(WindowModesTest, UserResizeAndMoveAreRemembered) {
  modes.applyFullWindow();
  // Forgets the calls of the full switch, so the count below belongs to this resize.
  sideBoard.calls.clear();
  // A marker value, with tracking switched off, to show whether the resize touches either of them.
  content->controlViewWidthMultiple = 0.5;
  content->controlView->setMouseTracking(false);
  window.setGeometry(QRect(200, 100, 900, 500));
  QTest::qWait(1);
  EXPECT_EQ(savedFullSize(defaults), QSize(900, 500));
  EXPECT_EQ(savedFullOrigin(defaults), QPoint(200, 100));
  EXPECT_EQ(content->connectController->geometry(), QRect(QPoint(0, 0), content->popupView->size()));
  EXPECT_GE(sideBoard.count("scheduleFrameUpdate"), 1);
  // The preview's scale and its mouse tracking follow a resize only while connected.
  EXPECT_EQ(content->controlViewWidthMultiple, 0.5);
  EXPECT_FALSE(content->controlView->hasMouseTracking());

  SetConnected(true);
  Drain();
  // Set again after the queues have run, because connecting may itself have changed both.
  content->controlViewWidthMultiple = 0.5;
  content->controlView->setMouseTracking(false);
  window.resize(960, 540);
  QTest::qWait(1);
  // The width is a divisor in the next check.
  ASSERT_GT(content->controlView->width(), 0);
  // The scale is picture pixels per preview pixel: a preview 960 wide would give 2.
  EXPECT_DOUBLE_EQ(content->controlViewWidthMultiple, 1920.0 / content->controlView->width());
  EXPECT_TRUE(content->controlView->hasMouseTracking());
}

TEST_F(WindowModesTest, MinimiseWhileConnectedTurnsCompact) {
  SetConnected(false);
  window.miniaturize();
  EXPECT_TRUE(window.windowState().testFlag(Qt::WindowMinimized));

  // The first half left the window minimised, so it is restored before the connected case.
  window.showNormal();
  window.setGeometry(QRect(50, 60, 900, 600));
  SetConnected(true);
  // While connected the delegate refuses the minimise and schedules the compact switch, which
  // follows after the usual 100 ms.
  window.miniaturize();
  EXPECT_FALSE(window.windowState().testFlag(Qt::WindowMinimized));
  advance(100ms);
  EXPECT_TRUE(modes.isSimpleMode());
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.geometry(), QRect(1072, 90, 268, 128));

  // The compact window minimises normally.
  window.miniaturize();
  EXPECT_TRUE(window.windowState().testFlag(Qt::WindowMinimized));
}

TEST_F(WindowModesTest, MinimiseStateChangeFromTheWindowManagerIsUndoneWhenRefused) {
  SetConnected(true);
  // Sets the state directly, as a window manager would, and so bypasses miniaturize(). The window
  // has to take the state back itself when its delegate refuses.
  window.setWindowState(Qt::WindowMinimized);
  EXPECT_FALSE(window.windowState().testFlag(Qt::WindowMinimized));
  advance(100ms);
  EXPECT_TRUE(modes.isSimpleMode());

  // Without a delegate a minimise does nothing.
  window.customWindowDelegate = nullptr;
  window.miniaturize();
  window.setWindowState(Qt::WindowMinimized);
  EXPECT_FALSE(window.windowState().testFlag(Qt::WindowMinimized));
}

TEST_F(WindowModesTest, ZoomFillsTheAvailableAreaAndMaximiseIsZoom) {
  // The available area starts 28 below the top, leaving 900 - 28 = 872 of height.
  FixedMainScreen panel{kScreen, QRect(0, 28, 1440, 872)};
  WindowModeController modesOnPanel({*content, camera, Config(), defaults, panel, scheduler, mainQueue, &Log()});
  modesOnPanel.setWindow(&window);
  window.customWindowDelegate = &modesOnPanel;
  window.windowDelegate = &modesOnPanel;
  window.setWindowState(Qt::WindowMaximized);
  EXPECT_FALSE(window.windowState().testFlag(Qt::WindowMaximized));
  // The frame, with the window manager's decoration, fills the area; the client is inside it.
  EXPECT_EQ(window.frameGeometry(), QRect(0, 28, 1440, 872));
  // The largest size is the client area without decoration, so it is compared with geometry() and
  // not with frameGeometry().
  EXPECT_EQ(window.maximumSize(), window.geometry().size());
  EXPECT_EQ(window.minimumSize(), minimumFullSize);
}

TEST_F(WindowModesTest, FullScreenKeysAndClose) {
  window.toggleFullScreen();
  EXPECT_EQ(window.geometry(), kScreen);
  window.toggleFullScreen();

  // A key the window gets from outside the controller goes to the controller's key handling.
  if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  // Hands the key straight to the window, without Qt's usual delivery to the focused widget.
  QApplication::sendEvent(&window, &left);
  EXPECT_EQ(keys, std::vector<int>{Qt::Key_Left});

  // Closing runs the controller's shutdown, which lets the window close.
  EXPECT_TRUE(window.close());
  // The fixture's terminate callback only counts, so the shutdown does not end the test program.
  EXPECT_EQ(terminations, 1);
}

TEST_F(WindowModesTest, StreamStateWorksOnTheMainQueue) {
  modes.streamStateDidChange(true);
  // The change is still on the main queue, so no switch has been scheduled and time alone does
  // nothing. The 100 ms begin when the queue is drained.
  advance(100ms);
  EXPECT_FALSE(modes.isSimpleMode());  // not yet delivered
  mainQueue.Drain();
  advance(100ms);
  EXPECT_TRUE(modes.isSimpleMode());

  camera.setOutputResolution(1920, 1080);  // the stream's size
  modes.streamStateDidChange(false);
  mainQueue.Drain();
  // Unlike the compact switch, the return to the full window needs no delay. The output size falls
  // back to 1280 x 720 in both the content and the camera.
  EXPECT_FALSE(modes.isSimpleMode());
  EXPECT_EQ(content->outputWidth, 1280);
  EXPECT_EQ(content->outputHeight, 720);
  EXPECT_EQ(camera.outputResolution().width, 1280);
  EXPECT_EQ(camera.outputResolution().height, 720);
}

TEST_F(WindowModesTest, StreamStopInTheFullWindowLeavesTheWindowAlone) {
  // Starts from values that differ from the result, so the reset shows even though the window
  // never was compact.
  content->outputWidth = 1920, content->outputHeight = 1080;
  metal.navigatorSize = {1920, 1080};
  boardView.mode = LayoutMode::control;
  delegate.companyModel = CompanyModel{};  // a full switch would hide the bell
  content->notifyView->show();
  modes.streamStateDidChange(false);
  mainQueue.Drain();
  EXPECT_EQ(content->outputWidth, 1280);
  EXPECT_EQ(metal.navigatorSize, (SizeF{1280, 720}));
  EXPECT_EQ(boardView.mode, LayoutMode::navigator) << "the output view draws at the navigator size";
  EXPECT_FALSE(content->notifyView->isHidden()) << "no full-window switch";
  EXPECT_EQ(window.geometry(), QRect(50, 60, 900, 600));
}

// Both sides must be positive and even: 2 x 2 passes, 1281 x 720 does not. 3840 x 2160 passes
// while 3842 x 2160 is refused. A refused size changes neither the content nor the camera.
TEST_F(WindowModesTest, ResolutionChangesAreCheckedAndMovedToTheMainQueue) {
  struct Case {
    std::int32_t width, height;
    bool accepted;
  } cases[] = {{1920, 1080, true}, {3840, 2160, true}, {2, 2, true},      {0, 720, false},
               {-1280, 720, false}, {1281, 720, false}, {3842, 2160, false}, {100000, 100000, false}};
  for (const auto& c : cases) {
    // Seven is odd, so no accepted size can be mistaken for the untouched value.
    content->outputWidth = content->outputHeight = 7;
    camera.setOutputResolution(7, 7);
    // The call comes from another thread. After the join it has certainly been posted, so an
    // unchanged 7 means that it waits for the main queue and not that it is late.
    std::thread relay([&] { modes.resolutionDidChange(c.width, c.height); });
    relay.join();
    EXPECT_EQ(content->outputWidth, 7);  // nothing before the main queue runs
    mainQueue.Drain();
    EXPECT_EQ(content->outputWidth, c.accepted ? c.width : 7) << c.width << " x " << c.height;
    EXPECT_EQ(content->outputHeight, c.accepted ? c.height : 7);
    EXPECT_EQ(camera.outputResolution().width, c.accepted ? c.width : 7);
    EXPECT_EQ(camera.outputResolution().height, c.accepted ? c.height : 7);
  }
}

TEST_F(WindowModesTest, AnAcceptedSizeReachesTheVisionServiceBeforeTheNextFrame) {
  Connect();
  ASSERT_EQ(camera.connectMode->value(), ConnectMode::connected);
  // Drops what connecting recorded, so the reset and the frame found below come from this size
  // change.
  Service()->ClearCalls();
  modes.resolutionDidChange(1920, 1080);
  mainQueue.Drain();
  capture.deliver(Frame(4992, 1248, 3));
  EXPECT_THAT(Service()->Calls(), testing::IsSupersetOf({"reset(1920,1080)", "frame(4992x1248#3)"}));
}

// The queue outlives the controller, so its posted work has to notice that the controller is gone.
// The content is still alive and would show 1920 or 1280 if that work ran.
TEST_F(WindowModesTest, WorkQueuedForAControllerThatIsGoneIsDropped) {
  auto doomed = std::make_unique<WindowModeController>(dependencies());
  doomed->resolutionDidChange(1920, 1080);
  doomed->streamStateDidChange(false);
  doomed.reset();
  content->outputWidth = content->outputHeight = 7;
  mainQueue.Drain();
  EXPECT_EQ(content->outputWidth, 7);
}

TEST_F(WindowModesTest, UpdatePromptFadesInAfterTheFullSwitchAndOut) {
  QWidget updateView(&window);
  updateView.hide();
  int fullSwitches = 0;
  UpdatePromptHolder holder(updateView, scheduler, [&] { ++fullSwitches; });
  // The notice's controller over a web service nobody serves; nothing here asks it.
  FixedCameraIdentity identity;
  RecordingDesktop desktop;
  TarrowinAPIManager api{Config(), system, identity, Log(), TarrowinAPIOptions{"http://127.0.0.1:9/", 1000ms}};
  UpdateController prompt{AppServices{app, system, defaults, Config(), *languages, Log(), identity, api, desktop,
                                      scheduler.clock()},
                          [] { return std::optional<CompanyModel>(); }, folder.path() / "no-updater"};
  // Only the identifier "UpdateController" connects the prompt; any other leaves its handler
  // empty.
  holder.prepareForSegue(QStringLiteral("Other"), &prompt);
  EXPECT_FALSE(prompt.displayHandle);
  holder.prepareForSegue(QStringLiteral("UpdateController"), &prompt);
  ASSERT_TRUE(prompt.displayHandle);
  EXPECT_EQ(holder.updateController(), &prompt);

  prompt.displayHandle(true);
  EXPECT_EQ(fullSwitches, 1);
  EXPECT_TRUE(updateView.isVisible());
  // The full switch is requested and the view shown at once, while the fade still starts from
  // zero.
  EXPECT_DOUBLE_EQ(holder.alpha(), 0.0);
  // Halfway is tested as a range, so the test does not depend on the exact curve or step of the
  // fade. After 350 ms it has to be complete.
  advance(150ms);
  EXPECT_GT(holder.alpha(), 0.3);
  EXPECT_LT(holder.alpha(), 0.7);
  advance(200ms);
  EXPECT_DOUBLE_EQ(holder.alpha(), 1.0);

  prompt.displayHandle(false);
  advance(200ms);
  // The view stays visible while it fades out and is hidden only at the end. Hiding asks for no
  // further full switch.
  EXPECT_TRUE(updateView.isVisible());
  advance(150ms);
  EXPECT_DOUBLE_EQ(holder.alpha(), 0.0);
  EXPECT_FALSE(updateView.isVisible());
  EXPECT_EQ(fullSwitches, 1);
}

}  // namespace

namespace {

TEST_F(WindowModesTest, MainWindowIsCentredWithRoundedCorners) {
  MainWindowController controller(window, screen);
  window.resize(800, 500);
  controller.windowDidLoad();
  // Centred on the screen: (1440 - 800) / 2 = 320 and (900 - 500) / 2 = 200.
  EXPECT_EQ(window.geometry(), QRect(320, 200, 800, 500));
  EXPECT_FALSE(window.mask().contains(QPoint(1, 1)));
  EXPECT_TRUE(window.mask().contains(QPoint(20, 20)));
  window.resize(1000, 600);
  EXPECT_FALSE(window.mask().contains(QPoint(998, 598)));
  // This point lies outside the former 800 x 500 window, so it is in the mask only if the resize
  // rebuilt it.
  EXPECT_TRUE(window.mask().contains(QPoint(900, 500)));
}


// Pixels of `area` that stand out from the colour at its right end (no title reaches there):
// the titles a user can read.
int ReadablePixels(const QImage& image, const QRect& area) {
  // Samples the background at mid-height, just inside the right edge. The area must therefore be
  // wide enough to leave that point free of text.
  const int background = qGray(image.pixel(area.right() - 2, area.center().y()));
  // A pixel counts when its grey value differs by more than 90 of 255 levels, lighter or darker,
  // which leaves out faint edges of the letters.
  return CountPixels(image, area, [background](const QColor& c) { return std::abs(qGray(c.rgb()) - background) > 90; });
}

// The menu bar of the clear, round-cornered window, as a desktop without a compositor shows it
// (over black): its titles stand out from its band, and so do a menu's items.
class MainWindowMenuBarTest : public MainWindowFixture {};

TEST_F(MainWindowMenuBarTest, TitlesAndItemsReadOnTheClearWindow) {
  FixedMainScreen screen{kScreen};
  CustomWindow window;
  auto* bar = new QMenuBar;
  QMenu* application = bar->addMenu("Corvalle");
  application->addAction("About");
  application->addAction("Quit");
  bar->addMenu("Edit")->addAction("Auto detect");
  bar->addMenu("Help");
  window.setMenuBar(bar);
  window.setCentralWidget(new QWidget);
  window.resize(800, 500);
  MainWindowController controller(window, screen);
  controller.windowDidLoad();
  window.show();
  QTest::qWait(1);

  QImage shown(window.size(), QImage::Format_RGB32);
  // Painting the grab over black turns its transparent parts black, so titles that relied on
  // whatever is behind the window would not stand out.
  shown.fill(Qt::black);
  QPainter painter(&shown);
  painter.drawImage(0, 0, window.grab().toImage());
  painter.end();
  const QRect band = bar->geometry();
  // Guards the pixel checks, which need a band that has been laid out.
  ASSERT_GT(band.height(), 10);
  EXPECT_GT(ReadablePixels(shown, band), 40) << "titles readable on the band";
  // For a band of 800 x 24 the limit would be 4800 pixels.
  EXPECT_LT(ReadablePixels(shown, band), band.width() * band.height() / 4) << "a band, not noise";
  // Saving an image does not create its folder.
  QDir().mkpath(CORVALLE_SCREENSHOT_DIR);
  EXPECT_TRUE(shown.copy(0, 0, shown.width(), band.bottom() + 40).save(CORVALLE_SCREENSHOT_DIR "/menu-bar.png"));

  // The menu is never opened here, so it needs a size for its items before it can be drawn.
  application->adjustSize();
  const QImage menu = application->grab().toImage();
  // The inset of two pixels keeps the menu's border out of the count.
  EXPECT_GT(ReadablePixels(menu, menu.rect().adjusted(2, 2, -2, -2)), 20) << "menu items readable";
}

}  // namespace
