/*
 * Checks TutorialPager on its own and LaunchViewController inside a real CustomWindow, judging the
 * outcome mostly by the widget that ends up in the middle of the window. The fixture passes the
 * controller its collaborators in one Dependencies value, with a plain QWidget in place of the
 * main controller, so a test can tell whether the main screen was built and whether it was asked
 * to go compact. Settings, stored defaults and connection state are set first, then viewDidLoad()
 * or showMain() is called. Timer steps are driven with advance() and not by real waiting.
 */
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "Controller/ControlBoard/CustomButton.h"
#include "Controller/ControlBoard/CustomView.h"
#include "Controller/LaunchViewController.h"
#include "Controller/Main/CustomWindow.h"
#include "Controller/Main/MainScreen.h"
#include "Controller/Main/WindowGeometry.h"
#include "Controller/TutorialPager.h"
#include "MainWindowFixture.h"

using namespace std::chrono_literals;
using namespace WindowGeometry;

namespace {

// The index goes 0, 1, 2 and back to 1. On reaching page 2 of 0..2 the start button replaces skip,
// and stepping back swaps them again. Refused moves return false and leave the index alone.
TEST(TutorialPagerTest, ThreePagesWalkThrough) {
  TutorialPager pager(3);
  EXPECT_EQ(pager.prevAlpha(), 0.0);
  EXPECT_EQ(pager.nextAlpha(), 1.0);
  EXPECT_TRUE(pager.skipShown());
  EXPECT_FALSE(pager.previous());  // nothing before the first page
  EXPECT_EQ(pager.tutorialIndex(), 0u);

  EXPECT_TRUE(pager.next());
  EXPECT_EQ(pager.prevAlpha(), 1.0);
  EXPECT_TRUE(pager.skipShown());
  EXPECT_TRUE(pager.next());
  EXPECT_EQ(pager.tutorialIndex(), 2u);
  EXPECT_TRUE(pager.startShown());
  EXPECT_FALSE(pager.skipShown());
  EXPECT_EQ(pager.nextAlpha(), 0.0);
  EXPECT_EQ(pager.dotAlpha(2), 1.0);
  EXPECT_EQ(pager.dotAlpha(0), TutorialPager::kDimmedDot);
  EXPECT_FALSE(pager.next());  // nothing after the last
  EXPECT_EQ(pager.tutorialIndex(), 2u);

  EXPECT_TRUE(pager.previous());
  EXPECT_TRUE(pager.skipShown());
  EXPECT_FALSE(pager.startShown());
  EXPECT_EQ(pager.nextAlpha(), 1.0);
}

// A sole page is first and last at once, yet skip stays: standing on the last page is not by
// itself enough to swap skip for start.
TEST(TutorialPagerTest, OnePageKeepsSkip) {
  TutorialPager pager(1);
  EXPECT_FALSE(pager.next());
  EXPECT_TRUE(pager.skipShown());
  EXPECT_EQ(pager.prevAlpha(), 0.0);
}

// The main controller as the launch screen sees it.
class MainStandIn : public QWidget {
 public:
  // Counts calls of the closure handed out beside the widget in the main controller slot.
  int simpleRequests = 0;
};

class LaunchTest : public MainWindowFixture {
 protected:
  // The frameless flag is set here so that a full start can be seen to clear it. viewDidLoad() is
  // left to the tests, since some change the settings first or call showMain() directly.
  void SetUp() override {
    Config().enableTutorial = true;
    Config().tutorialUI = {"tutorial_1", "tutorial_2", "tutorial_3"};
    launch = new LaunchViewController(dependencies());
    window.setCentralWidget(launch);
    window.setWindowFlag(Qt::FramelessWindowHint, true);
    window.resize(800, 500);
    window.show();
  }

  // The values are positional, so their order must follow the fields of Dependencies. The lambdas
  // capture the fixture, which therefore has to outlive any controller built from them.
  LaunchViewController::Dependencies dependencies() {
    return {Config(),
            defaults,
            [this] { ++setups; },
            camera,
            mach,
            screen,
            scheduler,
            [this]() -> MainControllerSlot {
              main = new MainStandIn;
              return {main, [this] {
                        ++main->simpleRequests;
                        return false;
                      }};
            },
            &MainWindowFixture::english,
            [](std::string_view name) { return std::string(name); },
            "1.2.3"};
  }

  // The geometry tests work out their expected rectangles from this 1440x900 area.
  FixedMainScreen screen{QRect(0, 0, 1440, 900)};
  CustomWindow window;
  LaunchViewController* launch = nullptr;
  // Stays null until the slot factory runs, which is how a test sees that no main screen was
  // built.
  MainStandIn* main = nullptr;
  int setups = 0;
};

TEST_F(LaunchTest, LoadStartsTheWorkAndTheTimerShowsTheTutorial) {
  launch->viewDidLoad();
  EXPECT_EQ(setups, 1);
  EXPECT_EQ(searches(), 1u);
  EXPECT_EQ(launch->versionLabel->text(), QStringLiteral("Version 1.2.3"));
  EXPECT_EQ(launch->skipButton->text(), QStringLiteral("Skip"));
  // Lets the event loop run briefly so that pending layout and painting are done before the
  // picture is taken.
  QTest::qWait(1);
  saveScreenshot(&window, "launch-screen");

  // Stops one millisecond short of the three seconds to pin the exact moment of the change: the
  // launch view is still up here and gone after the next step.
  advance(2999ms);
  EXPECT_TRUE(launch->versionLabel->isVisible());
  EXPECT_FALSE(launch->tutorialBottomView->isVisible());
  advance(1ms);
  EXPECT_FALSE(launch->isLaunchTimerActive());
  EXPECT_FALSE(launch->versionLabel->isVisible());
  EXPECT_FALSE(launch->launchBottomView->isVisible());
  EXPECT_TRUE(launch->tutorialBottomView->isVisible());
  EXPECT_TRUE(launch->skipButton->isVisible());
  EXPECT_FALSE(launch->startButton->isVisible());
  ASSERT_EQ(launch->dotIndexImageView.size(), 3u);
  EXPECT_EQ(LaunchViewController::alphaOf(launch->dotIndexImageView[0]), 1.0);
  EXPECT_DOUBLE_EQ(LaunchViewController::alphaOf(launch->dotIndexImageView[1]), 0.3);
  EXPECT_EQ(LaunchViewController::alphaOf(launch->prevButton), 0.0);
  // The tutorial is shown inside the launch controller, so the window keeps the same central
  // widget.
  EXPECT_EQ(window.centralWidget(), launch);
}

TEST_F(LaunchTest, TutorialWalkThroughEndsInTheMainWindow) {
  launch->viewDidLoad();
  advance(3s);
  launch->onClickNextTutorial();
  QTest::qWait(1);
  saveScreenshot(&window, "tutorial-page");
  launch->onClickNextTutorial();
  EXPECT_EQ(launch->tutorialIndex(), 2u);
  EXPECT_TRUE(launch->startButton->isVisible());
  EXPECT_FALSE(launch->skipButton->isVisible());
  EXPECT_EQ(LaunchViewController::alphaOf(launch->nextButton), 0.0);
  EXPECT_EQ(LaunchViewController::alphaOf(launch->prevButton), 1.0);
  EXPECT_EQ(LaunchViewController::alphaOf(launch->dotIndexImageView[2]), 1.0);
  // A third click on the last of three pages must neither move the index nor open the main window.
  launch->onClickNextTutorial();
  EXPECT_EQ(launch->tutorialIndex(), 2u);

  QTest::mouseClick(launch->startButton, Qt::LeftButton);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(window.centralWidget(), main);
}

TEST_F(LaunchTest, RememberButtonWritesTutorialSkip) {
  launch->onClickRemember();
  EXPECT_EQ(defaults.Bool("TutorialSkip"), true);
  EXPECT_TRUE(launch->rememberButton->isSelected);
  EXPECT_TRUE(launch->rememberButton->state());
  launch->onClickRemember();
  EXPECT_EQ(defaults.Bool("TutorialSkip"), false);
  EXPECT_FALSE(launch->rememberButton->state());
}

// The tutorial is due when it is enabled, has at least one page and no stored true for
// TutorialSkip. A stored value of another type, such as "yes", counts as not skipped.
TEST_F(LaunchTest, TheNextScreenFollowsTheSettings) {
  struct Case {
    const char* name;
    bool enabled;
    std::vector<std::string> pages;
    std::optional<nlohmann::json> skip;
    bool tutorial;
  } cases[] = {
      {"due", true, {"a"}, std::nullopt, true},
      {"skipped", true, {"a"}, true, false},
      {"skip false", true, {"a"}, false, true},
      {"skip not a Bool", true, {"a"}, "yes", true},
      {"disabled", false, {"a"}, false, false},
      {"disabled, no skip", false, {"a"}, std::nullopt, false},
      {"no pages", true, {}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    Config().enableTutorial = c.enabled;
    Config().tutorialUI = c.pages;
    // Clears what the previous row stored, so that a row with nullopt really runs without the key.
    defaults.Remove("TutorialSkip");
    if (c.skip) defaults.SetValue("TutorialSkip", *c.skip);
    EXPECT_EQ(launch->isTutorialDue(), c.tutorial) << c.name;
  }
  // Not due: the timer goes straight to the main window.
  launch->viewDidLoad();
  // The last row has no pages and its settings are still in force, so the tutorial is not due
  // here.
  advance(3s);
  EXPECT_EQ(window.centralWidget(), main);
}

TEST_F(LaunchTest, FullStartUsesTheSavedFrameWithTheMinimum) {
  // The saved 500x300 is too small and grows to 640x360, while the saved origin (40, 50) is kept.
  saveFullSize(defaults, QSize(500, 300));
  saveFullOrigin(defaults, QPoint(40, 50));
  launch->showMain();
  EXPECT_EQ(window.geometry(), QRect(40, 50, 640, 360));
  EXPECT_EQ(window.maximumSize(), QSize(1440, 808));
  EXPECT_EQ(window.minimumSize(), minimumFullSize);
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(main->simpleRequests, 0);
}

TEST_F(LaunchTest, FullStartWithoutKeysIsCentred) {
  launch->showMain();
  // Centred in the 1440x900 screen: (1440 - 1280) / 2 = 80 and (900 - 720) / 2 = 90.
  EXPECT_EQ(window.geometry(), QRect(80, 90, 1280, 720));
}

TEST_F(LaunchTest, StreamingStartLeavesTheShapeToTheMainController) {
  // The stream has to be running before showMain(), which then swaps the central widget but leaves
  // the geometry as it was.
  mach.streamStateChanged(true);
  const QRect before = window.geometry();
  launch->showMain();
  EXPECT_EQ(window.centralWidget(), main);
  EXPECT_EQ(window.geometry(), before);
}

TEST_F(LaunchTest, CompactStartKeepsTheTopLeftAndAsksForTheSwitch) {
  Config().defaultSimple = true;
  SetConnected(true);
  window.setGeometry(QRect(300, 200, 800, 500));
  launch->showMain();
  EXPECT_EQ(main->simpleRequests, 1);
  EXPECT_EQ(window.geometry(), QRect(300, 200, 268, 128));
  // The maximum equals the compact size, so the window cannot be enlarged while compact.
  EXPECT_EQ(window.maximumSize(), QSize(268, 128));
  EXPECT_EQ(windowLevel(window), WindowLevel::floating);

  // Compact is asked for only with a connected camera.
  CustomWindow other;
  auto* second = new LaunchViewController(dependencies());
  other.setCentralWidget(second);
  SetConnected(false);
  second->showMain();
  EXPECT_EQ(main->simpleRequests, 0);
}

TEST_F(LaunchTest, ShowMainWithoutAWindowDoesNothing) {
  LaunchViewController loose(dependencies());
  // This controller was never placed in a window, and showMain() must return before it calls the
  // slot factory.
  loose.showMain();
  EXPECT_EQ(main, nullptr);
}

}  // namespace
