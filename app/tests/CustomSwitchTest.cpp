/*
 * Tests the switch through its track, which takes clicks, and its thumb, which takes drags, plus
 * the drag arithmetic on its own. Each run of the action records the state it saw, so the tests
 * can tell how often it was sent and whether the state had already changed. The thumb's position,
 * the on state and the track colour are checked separately because they do not always move
 * together: the state changes at once, while the thumb may still be on its way.
 */
#include "ControlsFixture.h"
#include "Controller/ControlBoard/CustomSwitch.h"
#include "Controller/ControlBoard/CustomView.h"
#include "Controller/ControlBoard/NSSwitchThumbView.h"
#include "Controller/ControlBoard/SwitchDrag.h"

namespace {

using namespace std::chrono_literals;

const QColor kOn(40, 150, 245);
const QColor kOff(114, 114, 114);

// A 40 x 20 switch: the thumb is 20 x 20, so it runs from x = 0 (off) to 20 (on).
class CustomSwitchTest : public ControlsFixture {
 protected:
  CustomSwitchTest() {
    control.action = [this] { actions.push_back(control.on()); };
  }

  // Press and release at one point on the track, clear of the thumb while the switch is off.
  void click() {
    mouse(control.backgroundView, QEvent::MouseButtonPress, {30, 10});
    mouse(control.backgroundView, QEvent::MouseButtonRelease, {30, 10});
  }
  // A pan on the thumb through the given horizontal offsets from the press.
  void pan(std::initializer_list<double> offsets, bool release = true) {
    // Offsets are kept in global coordinates because the thumb moves under the pointer: a fixed
    // local point would drift with it. Each offset counts from the press, not from the previous
    // one, and `release` false leaves the drag held.
    NSSwitchThumbView* thumb = control.thumbView;
    const QPointF start(10, 10);
    const QPointF globalStart = thumb->mapToGlobal(start);
    mouse(thumb, QEvent::MouseButtonPress, start);
    double last = 0;
    for (double t : offsets) {
      mouse(thumb, QEvent::MouseMove, thumb->mapFromGlobal(globalStart + QPointF(t, 0)));
      last = t;
    }
    if (release) mouse(thumb, QEvent::MouseButtonRelease, thumb->mapFromGlobal(globalStart + QPointF(last, 0)));
  }

  CustomSwitch control{QRect(0, 0, 40, 20), scheduler};
  std::vector<bool> actions;  // the state seen by each action
};

TEST_F(CustomSwitchTest, StartsOffWithItsTrackAndThumb) {
  EXPECT_FALSE(control.on());
  EXPECT_EQ(control.trackColor(), kOff);
  EXPECT_EQ(control.backgroundView->geometry(), QRect(0, 0, 40, 20));
  EXPECT_EQ(control.backgroundView->borderColor(), QColor(117, 117, 117));
  EXPECT_EQ(control.thumbView->geometry(), QRect(0, 0, 20, 20));
  saveScreenshot(&control, "switch-off");
}

TEST_F(CustomSwitchTest, ClickTogglesAnimatesEaseInAndThenSendsTheAction) {
  click();
  // Checked before any time has passed: the action does not wait for the thumb to arrive.
  EXPECT_EQ(actions, std::vector<bool>{true}) << "sent after the state changed";
  EXPECT_EQ(control.trackColor(), kOn);
  EXPECT_TRUE(control.isAnimating());
  advance(100ms);
  // Ease-in: half the time covers well under half the way.
  EXPECT_GT(control.thumbX(), 0);
  // 10 is half of the 20 the thumb has to travel, and half the time has gone by.
  EXPECT_LT(control.thumbX(), 10);
  advance(101ms);
  EXPECT_FALSE(control.isAnimating());
  EXPECT_DOUBLE_EQ(control.thumbX(), 20);
  saveScreenshot(&control, "switch-on");

  click();
  advance(250ms);
  EXPECT_EQ(actions, (std::vector<bool>{true, false}));
  EXPECT_DOUBLE_EQ(control.thumbX(), 0);
}

TEST_F(CustomSwitchTest, DimmedSwitchIgnoresClicksButNotDrags) {
  // Even slight dimming is enough to block clicks.
  control.setAlphaValue(0.99);
  click();
  EXPECT_TRUE(actions.empty());
  EXPECT_FALSE(control.on());
  saveScreenshot(&control, "switch-dimmed");

  // The thumb reaches only 0.3 * 20 = 6, still on the off side, yet one action is sent: releasing
  // a drag reports even when the state stays the same.
  pan({40});
  EXPECT_EQ(actions.size(), 1u);
}

TEST_F(CustomSwitchTest, DragArithmetic) {
  struct Case {
    double x, t, expected;
  };
  // w = 20, W = 40, g = 0.3.
  const Case cases[] = {
      {0, 10, 3},      // right: g * t
      {0, 100, 6},     // right, limited by the room left (20)
      {18, 5, 18.6},   // room 2 < t
      {10, -20, 7},    // left past the end: x - g * x
      {10, -5, 8.5},   // left: x + g * t
      {20, 0, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.t);
    // The room to the right is W - w - x, so at x = 18 it is 40 - 20 - 18 = 2 and the step is 0.3
    // * 2 = 0.6. At x = 10 with t = -20 the thumb would pass the left end, so it moves by 0.3 of
    // the 10 it has left.
    EXPECT_DOUBLE_EQ(SwitchDrag::nextThumbX(c.x, 20, 40, c.t, 0.3), c.expected);
  }
  // The thumb's middle decides: 9.9 + 10 = 19.9 is short of the track's middle at 20, while 10 +
  // 10 reaches it.
  EXPECT_FALSE(SwitchDrag::isOnAt(9.9, 20, 40));
  EXPECT_TRUE(SwitchDrag::isOnAt(10, 20, 40)) << "on the middle is on";
}

TEST_F(CustomSwitchTest, DragFollowsTheWholeTranslationAndSettlesAfterTheAction) {
  // Each change adds g times the whole translation so far (capped by the room left):
  // 0 + 0.3 * 10 = 3, 3 + 0.3 * 17 = 8.1, 8.1 + 0.3 * 11.9 = 11.67.
  pan({10, 20, 30}, false);
  EXPECT_NEAR(control.thumbX(), 11.67, 1e-9);
  // The state and colour follow the thumb during the drag; only the action waits for the release.
  EXPECT_TRUE(control.on());
  EXPECT_EQ(control.trackColor(), kOn);
  EXPECT_TRUE(actions.empty());
  mouse(control.thumbView, QEvent::MouseButtonRelease, {10, 10});
  EXPECT_EQ(actions, std::vector<bool>{true}) << "sent before the thumb settles";
  EXPECT_NEAR(control.thumbX(), 11.67, 1e-9);
  advance(250ms);
  EXPECT_DOUBLE_EQ(control.thumbX(), 20);

  pan({-10});  // 20 - 3 = 17: still right of the middle
  advance(250ms);
  EXPECT_TRUE(control.on());
  pan({-10, -40, -40});  // 17, then past the left end: 17 - 5.1 = 11.9 (on), 11.9 - 3.57 (off)
  advance(250ms);
  // The thumb stops at 11.9 - 3.57 = 8.33, left of 10, so it settles to 0.
  EXPECT_FALSE(control.on());
  EXPECT_DOUBLE_EQ(control.thumbX(), 0);
  // Three releases, three actions, although the second drag ended in the state it began with.
  EXPECT_EQ(actions, (std::vector<bool>{true, true, false}));
}

TEST_F(CustomSwitchTest, CancelledPanAndUnanimatedSetOn) {
  // Called directly because the mouse helpers cannot cancel a pan. Like the offsets in pan(), the
  // number is the whole translation so far.
  control.pannedWithPan(CustomSwitch::PanState::changed, 20);  // 6: off
  control.pannedWithPan(CustomSwitch::PanState::changed, 40);  // 6 + 0.3 * 14 = 10.2: on
  control.pannedWithPan(CustomSwitch::PanState::cancelled, 40);
  advance(250ms);
  EXPECT_DOUBLE_EQ(control.thumbX(), 10.2) << "a cancelled drag leaves the thumb";
  EXPECT_TRUE(control.on());
  EXPECT_TRUE(actions.empty());

  // Without animation, setOn changes the state and the track colour but leaves the thumb where the
  // drag put it.
  control.setOn(false, false);
  EXPECT_FALSE(control.on());
  EXPECT_EQ(control.trackColor(), kOff);
  EXPECT_FALSE(control.isAnimating());
  EXPECT_DOUBLE_EQ(control.thumbX(), 10.2);
}

TEST_F(CustomSwitchTest, ColourSetters) {
  control.setOn(true, true);
  control.setOffColor(Qt::red);
  EXPECT_EQ(control.trackColor(), QColor(Qt::red)) << "painted at once, even while on";
  control.setOnColor(Qt::green);
  EXPECT_EQ(control.trackColor(), QColor(Qt::red)) << "only stored";
  // The switch is already on; setting it again is what paints the stored colour.
  control.setOn(true, true);
  EXPECT_EQ(control.trackColor(), QColor(Qt::green));
  control.setThumbColor(Qt::yellow);
  EXPECT_EQ(control.thumbView->fillColor, QColor(Qt::yellow));
}

TEST_F(CustomSwitchTest, DragOnTheTrackIsNeitherClickNorPan) {
  mouse(control.backgroundView, QEvent::MouseButtonPress, {30, 10});
  // Moving 20 to the left on the track spoils the click, and only the thumb starts a pan.
  mouse(control.backgroundView, QEvent::MouseMove, {10, 10});
  mouse(control.backgroundView, QEvent::MouseButtonRelease, {10, 10});
  EXPECT_TRUE(actions.empty());
  EXPECT_FALSE(control.on());
}

}  // namespace
