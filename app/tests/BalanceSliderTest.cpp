/*
 * Checks how a slider turns positions into a value, a thumb place and a tint bar, in its Normal
 * and Balance types. Tests either call the slider's own methods or send mouse events to its child
 * views. Two handlers installed by the fixture append what the slider reports to `dragged` and
 * `completed`, so both the count and the order of reports can be compared. GoogleTest builds a new
 * fixture for every test, so the vectors start empty and the thumb starts at centre 5.
 */
#include <cmath>
#include <limits>

#include "ControlsFixture.h"
#include "Controller/ControlBoard/CustomBalanceSlider.h"
#include "Controller/ControlBoard/CustomView.h"
#include "Controller/ControlBoard/ThumbView.h"

namespace {

// A 110 x 20 slider: thumb 10 x 10 (h = 10), so the track is 100 wide from x = 5 to 105.
class BalanceSliderTest : public ControlsFixture {
 protected:
  BalanceSliderTest() {
    slider.sliderHandler = [this](float v) { dragged.push_back(v); };
    slider.sliderCompletedHandler = [this](float v) { completed.push_back(v); };
  }

  double thumbCentre() const { return slider.thumbView->geometry().x() + slider.thumbView->width() / 2.0; }
  // Drags the thumb to slider x positions, then releases it there.
  void drag(std::initializer_list<double> xs) {
    ThumbView* thumb = slider.thumbView;
    mouse(thumb, QEvent::MouseButtonPress, {5, 5});
    double last = 0;
    for (double x : xs) {
      // Event positions are local to the thumb, which moves under the pointer, so its position is
      // read again for every event. From the start at (0, 5), x = 30 is sent as (30, 5); with the
      // thumb then at (25, 5), x = 60 is sent as (35, 5).
      mouse(thumb, QEvent::MouseMove, QPointF(x, 10) - QPointF(thumb->pos()));
      last = x;
    }
    mouse(thumb, QEvent::MouseButtonRelease, QPointF(last, 10) - QPointF(thumb->pos()));
  }

  CustomBalanceSlider slider{QRect(0, 0, 110, 20)};
  std::vector<float> dragged;
  std::vector<float> completed;
};

TEST_F(BalanceSliderTest, BuildsTrackTintAndThumb) {
  EXPECT_EQ(slider.backgroundView->geometry(), QRect(5, 9, 100, 2));
  EXPECT_EQ(slider.tintView->geometry(), QRect(5, 9, 0, 2));
  EXPECT_EQ(slider.thumbView->geometry(), QRect(0, 5, 10, 10));
  EXPECT_EQ(slider.centerView, nullptr);
  EXPECT_FLOAT_EQ(slider.value(), 0.0f);
}

TEST_F(BalanceSliderTest, MoveThumbClampsAndSizesTheTint) {
  struct Case {
    CustomSliderType type;
    double x;
    double centre;
    QRect tint;
    float value;
  };
  const Case cases[] = {
      {CustomSliderType::Normal, -40, 5, QRect(5, 9, 5, 2), 0.0f},
      {CustomSliderType::Normal, 30, 30, QRect(5, 9, 30, 2), 0.25f},
      {CustomSliderType::Normal, 500, 105, QRect(5, 9, 105, 2), 1.0f},
      {CustomSliderType::Normal, 38.3, 38, QRect(5, 9, 38, 2), 0.333f},  // drawn on whole points
      {CustomSliderType::Normal, std::numeric_limits<double>::quiet_NaN(), 5, QRect(5, 9, 5, 2), 0.0f},
      // Balance: the middle m is 55; right of it the bar runs from m, left of it from x - 1.
      {CustomSliderType::Balance, 55, 55, QRect(54, 9, 0, 2), 0.5f},
      {CustomSliderType::Balance, 80, 80, QRect(55, 9, 25, 2), 0.75f},
      {CustomSliderType::Balance, 30, 30, QRect(29, 9, 25, 2), 0.25f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    slider.setType(c.type);
    slider.moveThumb(c.x);
    EXPECT_NEAR(thumbCentre(), c.centre, 0.5);
    EXPECT_EQ(slider.thumbView->y(), 5) << "only x moves";
    EXPECT_EQ(slider.tintView->geometry(), c.tint);
    EXPECT_FLOAT_EQ(slider.value(), c.value);
  }
  slider.setType(CustomSliderType::Balance);
  slider.moveThumb(80);
  saveScreenshot(&slider, "balance-slider");
}

TEST_F(BalanceSliderTest, CentreTickOnlyForTheBalanceType) {
  slider.setType(CustomSliderType::Balance);
  ASSERT_NE(slider.centerView, nullptr);
  EXPECT_EQ(slider.centerView->geometry(), QRect(55, 5, 1, 10));
  // Qt paints sibling widgets in child-list order, so the lower index is the one drawn underneath.
  const auto children = slider.children();
  EXPECT_LT(children.indexOf(slider.centerView), children.indexOf(slider.tintView)) << "below the tint bar";

  // The count includes any old view still parented to the slider, so a rebuild has to detach or
  // delete its predecessors at once, without waiting for the event loop.
  slider.setupItems();
  EXPECT_EQ(slider.findChildren<CustomView*>(Qt::FindDirectChildrenOnly).size(), 4u) << "rebuilt, not added";
  slider.setType(CustomSliderType::Normal);
  EXPECT_EQ(slider.centerView, nullptr);
  EXPECT_EQ(slider.findChildren<CustomView*>(Qt::FindDirectChildrenOnly).size(), 3u);
}

TEST_F(BalanceSliderTest, DraggingTheThumbReportsValuesAndColours) {
  ThumbView* thumb = slider.thumbView;
  mouse(thumb, QEvent::MouseButtonPress, {5, 5});
  mouse(thumb, QEvent::MouseMove, QPointF(30, 10) - QPointF(thumb->pos()));
  EXPECT_EQ(thumb->color(), slider.highlightColor);
  mouse(thumb, QEvent::MouseMove, QPointF(200, 10) - QPointF(thumb->pos()));
  mouse(thumb, QEvent::MouseButtonRelease, QPointF(200, 10) - QPointF(thumb->pos()));
  EXPECT_EQ(thumb->color(), slider.backgroundColor);
  // Only the two moves report here: (30 - 5) / 100 = 0.25, then 200 clamped to the track's end.
  // Press and release add nothing to `dragged`; the release reports once, to `completed`.
  EXPECT_EQ(dragged, (std::vector<float>{0.25f, 1.0f}));
  EXPECT_EQ(completed, (std::vector<float>{1.0f}));
}

TEST_F(BalanceSliderTest, OnlyTheThumbDragsAndOnlyWhileEnabled) {
  mouse(slider.backgroundView, QEvent::MouseButtonPress, {50, 1});
  mouse(slider.backgroundView, QEvent::MouseMove, {80, 1});
  mouse(slider.backgroundView, QEvent::MouseButtonRelease, {80, 1});
  EXPECT_TRUE(dragged.empty());
  EXPECT_TRUE(completed.empty());
  EXPECT_DOUBLE_EQ(thumbCentre(), 5);

  slider.isEnabled = false;
  drag({60});
  EXPECT_TRUE(dragged.empty());
  EXPECT_TRUE(completed.empty());
  EXPECT_DOUBLE_EQ(thumbCentre(), 5);
}

TEST_F(BalanceSliderTest, AZeroWidthTrackReportsNothing) {
  CustomBalanceSlider narrow(QRect(0, 0, 10, 20));  // as wide as the thumb: no track length
  int reports = 0;
  narrow.sliderHandler = [&](float) { ++reports; };
  narrow.sliderCompletedHandler = [&](float) { ++reports; };
  // Called directly, without mouse events. The track length is 10 - 10 = 0, so dividing by it
  // would give no usable value.
  narrow.pannedWithRecognizer(CustomBalanceSlider::PanState::changed, {8, 10});
  narrow.pannedWithRecognizer(CustomBalanceSlider::PanState::ended, {8, 10});
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(narrow.value(), 0.0f) << "not NaN";
  EXPECT_EQ(narrow.thumbView->color(), narrow.backgroundColor);

  slider.sliderHandler = nullptr;  // a missing handler is simply not called
  drag({60});
  // (60 - 5) / 100 = 0.55: completion is still reported when the drag handler is missing.
  EXPECT_EQ(completed, std::vector<float>{0.55f});
}

}  // namespace
