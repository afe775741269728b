#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>

#include <thread>

#include "APIService/TarrowinAPIManager.h"
#include "Controller/Main/CustomWindow.h"
#include "Controller/Main/MainScreen.h"
#include "Controller/Main/MainWindowController.h"
#include "Controller/Main/UpdateController.h"
#include "Controller/Main/UpdatePromptHolder.h"
#include "Controller/Main/WindowGeometry.h"
#include "Controller/Main/WindowModeController.h"
#include "MainWindowFixture.h"
#include "Manager/AppServices.h"
#include "Manager/FixedCameraIdentity.h"
#include "desktop/RecordingDesktop.h"
#include "PixelCount.h"

using namespace std::chrono_literals;
using namespace WindowGeometry;

namespace {

const QRect kScreen(0, 0, 1440, 900);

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
  EXPECT_EQ(compactFrame(kScreen, 1920, 1080), QRect(1072, 90, 268, 128));
  // A screen that does not start at the origin moves the frame with it.
  EXPECT_EQ(compactFrame(QRect(1440, 0, 1920, 1080), 1920, 1080), QRect(1440 + 1920 - 268 - 100, 108, 268, 128));
}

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
    if (!c.width.is_null()) defaults.SetValue(kWindowWidth, c.width);
    if (!c.height.is_null()) defaults.SetValue(kWindowHeight, c.height);
    EXPECT_EQ(savedFullSize(defaults), c.expected) << c.width << " x " << c.height;
  }
  MemoryUserDefaults defaults;
  EXPECT_FALSE(savedFullOrigin(defaults));
  defaults.SetValue(kWindowX, 10.0);
  EXPECT_FALSE(savedFullOrigin(defaults));
  defaults.SetValue(kWindowY, true);
  EXPECT_FALSE(savedFullOrigin(defaults));
  defaults.SetValue(kWindowY, 20.0);
  EXPECT_EQ(savedFullOrigin(defaults), QPoint(10, 20));
}

// The main controller's stand-in: a dark preview with the board column.
class PreviewStandIn : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(30, 34, 40));
    painter.fillRect(QRect(0, 0, width() - compactBoardWidth, height()), QColor(70, 110, 150));
    painter.setPen(Qt::white);
    painter.drawText(rect().adjusted(0, 0, -compactBoardWidth, 0), Qt::AlignCenter, QStringLiteral("preview"));
  }
};

class WindowModesTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    window.setCentralWidget(new PreviewStandIn);
    window.customWindowDelegate = &modes;
    window.windowDelegate = &modes;
    modes.setWindow(&window);
    window.setGeometry(QRect(50, 60, 900, 600));
    window.show();
    // Placing the test window is not a user's choice.
    for (const char* key : {kWindowWidth, kWindowHeight, kWindowX, kWindowY}) defaults.Remove(key);
    content.calls.clear();
  }
  void TearDown() override {
    window.customWindowDelegate = nullptr;
    window.windowDelegate = nullptr;
  }

  WindowModeController::Dependencies dependencies() {
    return {content, camera, Config(), defaults, screen, scheduler, mainQueue, &Log()};
  }

  QtMainScreen screen;  // the configured offscreen screen
  CustomWindow window;
  WindowModeController modes{dependencies()};
};

TEST_F(WindowModesTest, CompactSwitchRunsAfterTheDelayAndShapesTheWindow) {
  ASSERT_EQ(screen.frame(), kScreen);
  content.editing = true;
  EXPECT_FALSE(modes.enterSimpleMode());
  EXPECT_TRUE(content.called("notifyHidden true"));
  EXPECT_TRUE(content.called("editCancel"));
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
  EXPECT_EQ(content.boardWidth, compactBoardWidth);
  for (const char* call : {"baseHidden true", "scrollHidden true", "powerbyHidden true", "smallBoardHidden false",
                           "bottom -41", "showNavigator false", "showSimpleUI true"}) {
    EXPECT_TRUE(content.called(call)) << call;
  }
  QTest::qWait(1);
  saveScreenshot(&window, "compact-window");

  // The window manager's maximise of the strip is zoom: the full window comes back.
  window.setWindowState(Qt::WindowMaximized);
  EXPECT_FALSE(modes.isSimpleMode());
  EXPECT_FALSE(window.windowState().testFlag(Qt::WindowMaximized));
  EXPECT_EQ(windowLevel(window), WindowLevel::normal);
  EXPECT_EQ(window.geometry().size(), defaultFullSize);
}

TEST_F(WindowModesTest, TwoQuickRequestsRepeatTheSameSwitch) {
  modes.enterSimpleMode();
  advance(50ms);
  modes.enterSimpleMode();
  advance(50ms);
  EXPECT_EQ(window.geometry(), QRect(1072, 90, 268, 128));
  advance(50ms);
  EXPECT_EQ(window.geometry(), QRect(1072, 90, 268, 128));
  EXPECT_EQ(std::count(content.calls.begin(), content.calls.end(), "showSimpleUI true"), 2);
}

TEST_F(WindowModesTest, WithoutAScreenNothingIsResized) {
  FixedMainScreen none{std::nullopt};
  WindowModeController headless({content, camera, Config(), defaults, none, scheduler, mainQueue, &Log()});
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
  for (int launch = 0; launch < 3; ++launch) {
    modes.applyFullWindow();
    QTest::qWait(1);
    EXPECT_EQ(window.geometry(), QRect(120, 80, 1000, 640)) << "round " << launch;
    EXPECT_EQ(savedFullSize(defaults), QSize(1000, 640));
    EXPECT_EQ(savedFullOrigin(defaults), QPoint(120, 80));
  }
  EXPECT_EQ(window.minimumSize(), minimumFullSize);
  EXPECT_EQ(window.maximumSize(), kScreen.size());
  EXPECT_EQ(windowLevel(window), WindowLevel::normal);
  EXPECT_TRUE(content.called("updateNotificationBar"));
  EXPECT_TRUE(content.called("showSimpleUI false"));

  // The compact window writes no frame keys; its zoom brings back the last full frame.
  modes.enterSimpleMode();
  advance(100ms);
  QTest::qWait(1);
  EXPECT_EQ(savedFullSize(defaults), QSize(1000, 640));
  EXPECT_EQ(savedFullOrigin(defaults), QPoint(120, 80));
  modes.zoomWindow();
  EXPECT_FALSE(modes.isSimpleMode());
  EXPECT_EQ(window.geometry(), QRect(120, 80, 1000, 640));
}

TEST_F(WindowModesTest, FullWindowUsesTheMinimumAndKeepsTheWindowReachable) {
  saveFullSize(defaults, QSize(500, 800));
  modes.applyFullWindow();
  EXPECT_EQ(window.geometry(), QRect(0, 0, 640, 360));

  // A frame saved on a screen that is no longer there comes back centred.
  saveFullSize(defaults, QSize(800, 600));
  saveFullOrigin(defaults, QPoint(5000, 3000));
  modes.applyFullWindow();
  EXPECT_EQ(window.geometry(), QRect(320, 150, 800, 600));
}

TEST_F(WindowModesTest, UserResizeAndMoveAreRemembered) {
  modes.applyFullWindow();
  window.setGeometry(QRect(200, 100, 900, 500));
  QTest::qWait(1);
  EXPECT_EQ(savedFullSize(defaults), QSize(900, 500));
  EXPECT_EQ(savedFullOrigin(defaults), QPoint(200, 100));
  EXPECT_TRUE(content.called("fitConnectScreen"));
  EXPECT_TRUE(content.called("scheduleFrameUpdate"));
  EXPECT_FALSE(content.called("updateControlViewAspect"));  // only while connected

  SetConnected(true);
  window.resize(960, 540);
  QTest::qWait(1);
  for (const char* call : {"updateControlViewAspect", "updateNavigatorSize", "updateFocusRect", "updateBannerArea"}) {
    EXPECT_TRUE(content.called(call)) << call;
  }
}

TEST_F(WindowModesTest, MinimiseWhileConnectedTurnsCompact) {
  SetConnected(false);
  window.miniaturize();
  EXPECT_TRUE(window.windowState().testFlag(Qt::WindowMinimized));

  window.showNormal();
  window.setGeometry(QRect(50, 60, 900, 600));
  SetConnected(true);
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
  FixedMainScreen panel{kScreen, QRect(0, 28, 1440, 872)};
  WindowModeController modesOnPanel({content, camera, Config(), defaults, panel, scheduler, mainQueue, &Log()});
  modesOnPanel.setWindow(&window);
  window.customWindowDelegate = &modesOnPanel;
  window.windowDelegate = &modesOnPanel;
  window.setWindowState(Qt::WindowMaximized);
  EXPECT_FALSE(window.windowState().testFlag(Qt::WindowMaximized));
  // The frame, with the window manager's decoration, fills the area; the client is inside it.
  EXPECT_EQ(window.frameGeometry(), QRect(0, 28, 1440, 872));
  EXPECT_EQ(window.maximumSize(), window.geometry().size());
  EXPECT_EQ(window.minimumSize(), minimumFullSize);
}

TEST_F(WindowModesTest, FullScreenKeysAndClose) {
  window.toggleFullScreen();
  EXPECT_EQ(window.geometry(), kScreen);
  window.toggleFullScreen();

  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QApplication::sendEvent(&window, &left);
  EXPECT_EQ(content.keys, std::vector<int>{Qt::Key_Left});

  content.shutdownAnswer = false;
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(content.called("shutdownApplication"));
  content.shutdownAnswer = true;
  EXPECT_TRUE(window.close());
}

TEST_F(WindowModesTest, StreamStateWorksOnTheMainQueue) {
  modes.streamStateDidChange(true);
  advance(100ms);
  EXPECT_FALSE(modes.isSimpleMode());  // not yet delivered
  mainQueue.Drain();
  advance(100ms);
  EXPECT_TRUE(modes.isSimpleMode());

  camera.setOutputResolution(1920, 1080);  // the stream's size
  modes.streamStateDidChange(false);
  mainQueue.Drain();
  EXPECT_FALSE(modes.isSimpleMode());
  EXPECT_EQ(content.outputWidth, 1280);
  EXPECT_EQ(content.outputHeight, 720);
  EXPECT_EQ(camera.outputResolution().width, 1280);
  EXPECT_EQ(camera.outputResolution().height, 720);
}

TEST_F(WindowModesTest, StreamStopInTheFullWindowLeavesTheWindowAlone) {
  content.setOutputSize(1920, 1080);
  modes.streamStateDidChange(false);
  mainQueue.Drain();
  EXPECT_EQ(content.outputWidth, 1280);
  EXPECT_TRUE(content.called("updateMetalViewModes"));
  EXPECT_FALSE(content.called("updateNotificationBar"));  // no full-window switch
  EXPECT_EQ(window.geometry(), QRect(50, 60, 900, 600));
}

TEST_F(WindowModesTest, ResolutionChangesAreCheckedAndMovedToTheMainQueue) {
  struct Case {
    std::int32_t width, height;
    bool accepted;
  } cases[] = {{1920, 1080, true}, {3840, 2160, true}, {2, 2, true},      {0, 720, false},
               {-1280, 720, false}, {1281, 720, false}, {3842, 2160, false}, {100000, 100000, false}};
  for (const auto& c : cases) {
    content.setOutputSize(7, 7);
    camera.setOutputResolution(7, 7);
    std::thread relay([&] { modes.resolutionDidChange(c.width, c.height); });
    relay.join();
    EXPECT_EQ(content.outputWidth, 7);  // nothing before the main queue runs
    mainQueue.Drain();
    EXPECT_EQ(content.outputWidth, c.accepted ? c.width : 7) << c.width << " x " << c.height;
    EXPECT_EQ(camera.outputResolution().width, c.accepted ? c.width : 7);
    EXPECT_EQ(camera.outputResolution().height, c.accepted ? c.height : 7);
  }
}

TEST_F(WindowModesTest, AnAcceptedSizeReachesTheVisionServiceBeforeTheNextFrame) {
  Connect();
  ASSERT_EQ(camera.connectMode->value(), ConnectMode::connected);
  Service()->ClearCalls();
  modes.resolutionDidChange(1920, 1080);
  mainQueue.Drain();
  capture.deliver(Frame(4992, 1248, 3));
  EXPECT_THAT(Service()->Calls(), testing::IsSupersetOf({"reset(1920,1080)", "frame(4992x1248#3)"}));
}

TEST_F(WindowModesTest, WorkQueuedForAControllerThatIsGoneIsDropped) {
  auto doomed = std::make_unique<WindowModeController>(dependencies());
  doomed->resolutionDidChange(1920, 1080);
  doomed->streamStateDidChange(false);
  doomed.reset();
  content.setOutputSize(7, 7);
  mainQueue.Drain();
  EXPECT_EQ(content.outputWidth, 7);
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
  holder.prepareForSegue(QStringLiteral("Other"), &prompt);
  EXPECT_FALSE(prompt.displayHandle);
  holder.prepareForSegue(QStringLiteral("UpdateController"), &prompt);
  ASSERT_TRUE(prompt.displayHandle);
  EXPECT_EQ(holder.updateController(), &prompt);

  prompt.displayHandle(true);
  EXPECT_EQ(fullSwitches, 1);
  EXPECT_TRUE(updateView.isVisible());
  EXPECT_DOUBLE_EQ(holder.alpha(), 0.0);
  advance(150ms);
  EXPECT_GT(holder.alpha(), 0.3);
  EXPECT_LT(holder.alpha(), 0.7);
  advance(200ms);
  EXPECT_DOUBLE_EQ(holder.alpha(), 1.0);

  prompt.displayHandle(false);
  advance(200ms);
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
  EXPECT_EQ(window.geometry(), QRect(320, 200, 800, 500));
  EXPECT_FALSE(window.mask().contains(QPoint(1, 1)));
  EXPECT_TRUE(window.mask().contains(QPoint(20, 20)));
  window.resize(1000, 600);
  EXPECT_FALSE(window.mask().contains(QPoint(998, 598)));
  EXPECT_TRUE(window.mask().contains(QPoint(900, 500)));
}


// Pixels of `area` that stand out from the colour at its right end (no title reaches there):
// the titles a user can read.
int ReadablePixels(const QImage& image, const QRect& area) {
  const int background = qGray(image.pixel(area.right() - 2, area.center().y()));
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
  shown.fill(Qt::black);
  QPainter painter(&shown);
  painter.drawImage(0, 0, window.grab().toImage());
  painter.end();
  const QRect band = bar->geometry();
  ASSERT_GT(band.height(), 10);
  EXPECT_GT(ReadablePixels(shown, band), 40) << "titles readable on the band";
  EXPECT_LT(ReadablePixels(shown, band), band.width() * band.height() / 4) << "a band, not noise";
  QDir().mkpath(CORVALLE_SCREENSHOT_DIR);
  EXPECT_TRUE(shown.copy(0, 0, shown.width(), band.bottom() + 40).save(CORVALLE_SCREENSHOT_DIR "/menu-bar.png"));

  application->adjustSize();
  const QImage menu = application->grab().toImage();
  EXPECT_GT(ReadablePixels(menu, menu.rect().adjusted(2, 2, -2, -2)), 20) << "menu items readable";
}

}  // namespace
