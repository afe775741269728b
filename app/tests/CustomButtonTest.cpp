/*
 * Tests the custom button's looks (normal, selected, hover, disabled), its border animation and
 * which input it lets through. Events go through the application as for a real pointer, and time
 * moves only when a test advances the manual scheduler. A look is set by the owner's calls, by the
 * mouse or by enabling and disabling, and the tests check which of these wins when they meet. Each
 * state has its own colours and image, so a mixed-up look shows at once.
 */
#include <QSignalSpy>
#include <QTest>

#include "ControlsFixture.h"
#include "Controller/ControlBoard/CustomButton.h"
#include "Controller/ControlBoard/ResourceTable.h"

namespace {

using namespace std::chrono_literals;

// Tests compare these by cacheKey, which copies of one pixmap share and separately filled pixmaps
// do not, so no pixels need comparing.
QPixmap filled(const QColor& color) {
  QPixmap pixmap(16, 16);
  pixmap.fill(color);
  return pixmap;
}

class CustomButtonTest : public ControlsFixture {
 protected:
  // The setters can start a border animation, so the constructor ends with settle() and every test
  // begins at rest.
  CustomButtonTest() {
    button.setBorderWidth(2);
    button.setCornerRadius(6);
    button.setBorderColor(Qt::darkGray);
    button.setActiveBorderColor(Qt::white);
    button.setHoverColor(QColor(40, 150, 245));
    button.setTextColor(Qt::gray);
    button.setActiveTextColor(Qt::yellow);
    button.setHoverTextColor(Qt::white);
    button.setUnselectedImage(normalImage);
    button.setSelectedImage(selectedImage);
    button.setTitle("Compose");
    settle();
  }

  // Twice the 100 ms border animation, so presented colours have reached their end value.
  void settle() { advance(200ms); }
  // The owner's three steps for changing selection: isSelected is a plain field that repaints
  // nothing, so the state and the appearance are set along with it.
  void select(bool on) {
    button.isSelected = on;
    button.setState(on);
    button.updateSelectedAppearance(on);
  }
  // A move with no button held, which the button sees as hovering.
  void hoverAt(QPointF p) { mouse(&button, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
  void click() {
    mouse(&button, QEvent::MouseButtonPress, {10, 10});
    mouse(&button, QEvent::MouseButtonRelease, {10, 10});
  }

  const QColor pink = ResourceTable::color("veryLightPinkColor").value();
  QPixmap normalImage = filled(Qt::red);
  QPixmap selectedImage = filled(Qt::green);
  // The size given here also fixes the hover area: x = 60 is inside it and x = 200 outside.
  CustomButton button{QRect(0, 0, 120, 32), scheduler};
};

TEST_F(CustomButtonTest, NormalAndSelectedLooks) {
  EXPECT_EQ(button.layerBorderColor(), QColor(Qt::darkGray));
  EXPECT_EQ(button.titleColor(), QColor(Qt::gray));
  EXPECT_EQ(button.image().cacheKey(), normalImage.cacheKey());
  EXPECT_EQ(button.alphaValue(), 1.0);
  saveScreenshot(&button, "button-normal");

  select(true);
  settle();
  EXPECT_EQ(button.presentedBorderColor(), QColor(Qt::white));
  EXPECT_EQ(button.titleColor(), QColor(Qt::yellow));
  EXPECT_EQ(button.image().cacheKey(), selectedImage.cacheKey());
  // A selected button keeps a clear background; only hovering fills it.
  EXPECT_EQ(button.backgroundColor().alpha(), 0);
  saveScreenshot(&button, "button-selected");
}

TEST_F(CustomButtonTest, BorderAnimatesOverATenthOfASecondAndOnlyOnChange) {
  button.updateSelectedAppearance(true);
  EXPECT_EQ(button.layerBorderColor(), QColor(Qt::white)) << "the end value is set at once";
  // layerBorderColor is the target and presentedBorderColor what is on screen now, so the two
  // differ while the animation runs.
  EXPECT_EQ(button.presentedBorderColor(), QColor(Qt::darkGray));
  advance(50ms);
  const QColor mid = button.presentedBorderColor();
  EXPECT_NE(mid, QColor(Qt::darkGray));
  EXPECT_NE(mid, QColor(Qt::white));
  // 50 + 51 = 101 ms, just past the end of the animation.
  advance(51ms);
  EXPECT_EQ(button.presentedBorderColor(), QColor(Qt::white));
  EXPECT_FALSE(button.isAnimatingBorder());

  button.updateSelectedAppearance(true);
  EXPECT_FALSE(button.isAnimatingBorder()) << "already that colour";
}

TEST_F(CustomButtonTest, DisabledIsDimSwallowsTheMouseAndComesBackByIsSelected) {
  QSignalSpy clicks(&button, &QAbstractButton::clicked);
  click();
  QTest::keyClick(&button, Qt::Key_Space);
  // One click from the mouse and one from the space key; the count must stay at 2 after the same
  // input on the disabled button.
  EXPECT_EQ(clicks.count(), 2);

  button.setButtonEnabled(false);
  settle();
  EXPECT_FALSE(button.buttonEnabled());
  EXPECT_DOUBLE_EQ(button.alphaValue(), 0.3);
  EXPECT_EQ(button.presentedBorderColor(), pink);
  EXPECT_EQ(button.titleColor(), pink);
  EXPECT_EQ(button.image().cacheKey(), normalImage.cacheKey()) << "the image stays";
  EXPECT_TRUE(button.isEnabled()) << "Qt's own flag is never used";
  saveScreenshot(&button, "button-disabled");

  click();
  QTest::keyClick(&button, Qt::Key_Space);
  hoverAt({10, 10});
  EXPECT_EQ(clicks.count(), 2);
  EXPECT_EQ(button.titleColor(), pink) << "no hover look";
  EXPECT_EQ(button.backgroundColor().alpha(), 0);

  // Each pass disables first and changes only isSelected while disabled, so it is that field that
  // decides which look enabling brings back.
  for (bool selected : {false, true}) {
    SCOPED_TRACE(selected);
    button.setButtonEnabled(false);
    button.isSelected = selected;
    button.setButtonEnabled(true);
    settle();
    EXPECT_EQ(button.alphaValue(), 1.0);
    EXPECT_EQ(button.presentedBorderColor(), selected ? QColor(Qt::white) : QColor(Qt::darkGray));
    EXPECT_EQ(button.titleColor(), selected ? QColor(Qt::yellow) : QColor(Qt::gray));
  }
}

TEST_F(CustomButtonTest, DisablingResetsTheLookOnlyWhenItWasEnabled) {
  hoverAt({10, 10});
  ASSERT_EQ(button.backgroundColor(), QColor(40, 150, 245));
  button.setButtonEnabled(false);
  // Read without settle(): the background is cleared in the call itself, not animated away.
  EXPECT_EQ(button.backgroundColor().alpha(), 0) << "hover look reset before dimming";

  // Already disabled: no reset, so a look set meanwhile stays and only the dim colours return.
  button.setState(true);
  button.updateSelectedAppearance(true);
  button.setButtonEnabled(false);
  EXPECT_EQ(button.image().cacheKey(), selectedImage.cacheKey());
  EXPECT_EQ(button.titleColor(), pink);
}

TEST_F(CustomButtonTest, HoverLookAndWhatEndsIt) {
  const QPixmap hoverImage = filled(Qt::blue);
  button.setHoverImage(hoverImage);
  hoverAt({60, 16});
  settle();
  EXPECT_TRUE(button.isHovering());
  EXPECT_EQ(button.backgroundColor(), QColor(40, 150, 245));
  EXPECT_EQ(button.presentedBorderColor(), QColor(40, 150, 245));
  EXPECT_EQ(button.titleColor(), QColor(Qt::white));
  EXPECT_EQ(button.image().cacheKey(), hoverImage.cacheKey());
  saveScreenshot(&button, "button-hover");

  // A colour set while hovering brings the normal look back (the background stays the hover's).
  button.setTextColor(Qt::black);
  EXPECT_EQ(button.titleColor(), QColor(Qt::black));
  EXPECT_EQ(button.image().cacheKey(), normalImage.cacheKey());

  // The position alone ends hovering, with no Leave event sent.
  hoverAt({200, 16});  // outside
  EXPECT_FALSE(button.isHovering());
  EXPECT_EQ(button.backgroundColor().alpha(), 0);

  hoverAt({60, 16});
  // Here the last position was inside, so it is the Leave event that ends hovering.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&button, &leave);
  EXPECT_FALSE(button.isHovering());
  EXPECT_EQ(button.titleColor(), QColor(Qt::black));
}

TEST_F(CustomButtonTest, HoverAreaIsFixedAtCreation) {
  button.resize(300, 32);
  // Inside the new width of 300 but outside the original 120.
  hoverAt({200, 16});
  EXPECT_FALSE(button.isHovering()) << "beyond the size at creation";

  // An empty frame gives an empty hover area, and resizing later does not widen it, so a button
  // sized by a layout needs its area set another way to hover.
  CustomButton laidOut(scheduler);  // empty frame, sized afterwards
  laidOut.resize(120, 32);
  mouse(&laidOut, QEvent::MouseMove, {10, 10}, Qt::NoButton, Qt::NoButton);
  EXPECT_FALSE(laidOut.isHovering());
  EXPECT_EQ(laidOut.roiArea, QRect(0, 0, 0, 0));
}

TEST_F(CustomButtonTest, TitleAndPressKeepTheStateLook) {
  select(true);
  button.setTitle("Speaker");
  EXPECT_EQ(button.title(), "Speaker");
  EXPECT_EQ(button.titleColor(), QColor(Qt::yellow));

  QSignalSpy clicks(&button, &QAbstractButton::clicked);
  // Hovering first gives the press a hover look to clear: the background is gone afterwards
  // although the pointer has not left.
  hoverAt({10, 10});
  click();
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_TRUE(button.state()) << "a press never flips the state; the owner does";
  EXPECT_EQ(button.titleColor(), QColor(Qt::yellow)) << "reset to the selected look after the press";
  EXPECT_EQ(button.backgroundColor().alpha(), 0);
}

}  // namespace
