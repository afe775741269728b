/*
 * Exercises the small drawn controls by sending them mouse events, rendering them into images and
 * stepping a virtual clock, then comparing counts, geometry, pixels and alpha values. The slider's
 * geometry is tested apart from its painting, through CustomSliderBar::layout(), and then once
 * more through the widget. Animations run on the fixture's scheduler and move only when advance()
 * is called, so the timing checks need no real waiting. The last test checks no values; it places
 * the controls on one panel and saves a picture.
 */
#include <QPainter>

#include "ControlsFixture.h"
#include "Controller/ControlBoard/BreathingLightView.h"
#include "Controller/ControlBoard/CustomSlider.h"
#include "Controller/ControlBoard/CustomView.h"
#include "Controller/ControlBoard/ImageView.h"
#include "Controller/ControlBoard/ResourceTable.h"

namespace {

using namespace std::chrono_literals;

using SmallViewsTest = ControlsFixture;

// Counts the mouse events that reach it from its child.
class CountingParent : public QWidget {
 public:
  int presses = 0;
  int drags = 0;

 protected:
  // Qt hands a mouse event on to the parent only when the child ignored it, so a count here means
  // the view let the event through. Neither handler calls the base class, which would ignore the
  // event again.
  void mousePressEvent(QMouseEvent*) override { ++presses; }
  void mouseMoveEvent(QMouseEvent*) override { ++drags; }
};

TEST_F(SmallViewsTest, CustomViewPassesOrSwallowsTheMouse) {
  struct Case {
    bool disableClick, disableDragged;
    int presses, drags;
  };
  // The two flags act separately: disabling clicks stops the press but still lets the move
  // through, and the other way round.
  for (const Case c : {Case{false, false, 1, 1}, Case{true, false, 0, 1}, Case{false, true, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << c.disableClick << c.disableDragged);
    CountingParent parent;
    // The parent owns the view and deletes it when the round ends.
    auto* view = new CustomView(&parent);
    view->setGeometry(10, 10, 20, 20);
    view->disableClick = c.disableClick;
    view->disableDragged = c.disableDragged;
    mouse(view, QEvent::MouseButtonPress, {5, 5});
    mouse(view, QEvent::MouseMove, {8, 5});
    mouse(view, QEvent::MouseButtonRelease, {8, 5});
    EXPECT_EQ(parent.presses, c.presses);
    EXPECT_EQ(parent.drags, c.drags);
  }
}

// The view's own drawing on a transparent image (grab() would add a window background).
QImage render(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage of a given size has undefined contents, so without this fill the alpha checks
  // would read leftover memory.
  image.fill(Qt::transparent);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

TEST_F(SmallViewsTest, CustomViewStylesOnlyOnceAPropertyIsSet) {
  CustomView view;
  view.resize(40, 20);
  EXPECT_FALSE(view.wantsLayer());
  const QImage blank = render(view);
  EXPECT_EQ(blank.pixelColor(20, 10).alpha(), 0) << "no black background before a property is set";

  view.setCornerRadius(10);
  view.setColor(QColor(40, 150, 245));
  view.setBorderWidth(2);
  view.setBorderColor(Qt::white);
  EXPECT_TRUE(view.wantsLayer());
  const QImage styled = render(view);
  EXPECT_EQ(styled.pixelColor(20, 10), QColor(40, 150, 245));
  // With radius 10 the corner's arc is centred on (10, 10). The middle of pixel (0, 0) lies about
  // 13.4 away, outside the arc, so nothing is painted there.
  EXPECT_EQ(styled.pixelColor(0, 0).alpha(), 0) << "rounded corner";
  saveScreenshot(&view, "custom-view");
}

// The line height is held between 2 and 5 and the bar is centred in the rectangle. The centre is
// 10 + 5 / 2 = 12.5, so a height of 2 starts at 11.5 and a height of 3 at 11. The tint is not
// measured from the track's 100 but from the control's width less 8: half of 120 - 8 is 56.
TEST_F(SmallViewsTest, CustomSliderBarSizes) {
  const QRectF r(4, 10, 100, 5);
  struct Case {
    double lineHeight;
    double drawn;
    double y;
  };
  for (const Case c : {Case{8, 5, 10}, Case{1, 2, 11.5}, Case{3, 3, 11}, Case{5, 5, 10}}) {
    SCOPED_TRACE(c.lineHeight);
    const auto bar = CustomSliderBar::layout(r, c.lineHeight, 50, 0, 100, 120);
    EXPECT_EQ(bar.lineHeight, c.drawn);
    EXPECT_EQ(bar.track, QRectF(4, c.y, 100, c.drawn));
    EXPECT_EQ(bar.radius, c.drawn / 2);
    EXPECT_EQ(bar.tint, QRectF(4, c.y, 56, c.drawn));
  }
  struct Tint {
    double value, minimum, maximum, width;
  };
  // The value counts from the minimum, so -5 in -10..0 is halfway and gives 56. An empty range
  // (7..7) and a reversed one (9..1) give width 0 instead of a division by zero or a negative
  // width.
  for (const Tint t : {Tint{0, 0, 100, 0}, Tint{100, 0, 100, 112}, Tint{-5, -10, 0, 56}, Tint{7, 7, 7, 0},
                       Tint{5, 9, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << t.value << " in " << t.minimum << ".." << t.maximum);
    EXPECT_EQ(CustomSliderBar::layout(r, 3, t.value, t.minimum, t.maximum, 120).tint.width(), t.width);
  }
}

TEST_F(SmallViewsTest, CustomSliderStoresTheClampedHeightWhenItDraws) {
  CustomSlider slider;
  slider.resize(120, 20);
  slider.setRange(0, 100);
  slider.setValue(100);
  slider.lineColor = Qt::darkGray;
  slider.tintColor = QColor(40, 150, 245);
  // Each pair is the height set and the height found after drawing; lineHeight() is read after
  // drawBarInside() because the clamped value is stored there.
  for (const auto& [set, kept] : {std::pair{8.0, 5.0}, std::pair{1.0, 2.0}}) {
    slider.setLineHeight(set);
    QImage image(slider.size(), QImage::Format_ARGB32_Premultiplied);
    // Declared after the image so that it is destroyed first; a QPainter must end before its paint
    // device goes away. The image is never filled, as only the returned geometry is checked.
    QPainter painter(&image);
    const auto bar = slider.drawBarInside(painter, QRectF(4, 8, 112, 5));
    EXPECT_EQ(bar.lineHeight, kept);
    EXPECT_EQ(slider.lineHeight(), kept);
    EXPECT_EQ(bar.tint.width(), 112) << "at the maximum: the control's width less 8";
  }
  slider.setLineHeight(3);
  slider.setValue(60);
  saveScreenshot(&slider, "custom-slider");
}

TEST_F(SmallViewsTest, BreathingLightSetupAndBlinkInVirtualTime) {
  BreathingLightView light(scheduler);
  light.resize(16, 16);
  light.blink();  // before set-up: nothing to light
  EXPECT_EQ(scheduler.pending(), 0u);

  new QWidget(&light);  // a stray subview goes
  light.setupLights();
  // The second call must not add another pair of images; exactly two direct children may remain,
  // and the stray widget must be gone.
  light.setupLights();
  const auto views = light.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0], light.imageView_1);
  EXPECT_EQ(views[1], light.imageView_2);
  EXPECT_EQ(light.imageView_1->geometry(), light.rect());
  EXPECT_FALSE(light.imageView_1->image().isNull());
  EXPECT_FALSE(light.imageView_2->image().isNull());
  EXPECT_EQ(light.imageView_2->alphaValue(), 0.0);

  ImageView* lamp = light.imageView_2;
  light.blink();
  // The lamp rises for 300 ms and falls for 200 ms. 150 ms is halfway up and, later, 100 ms
  // halfway down; the range 0.3 to 0.7 leaves room for an easing curve. The steps of 151 and 101
  // ms go just past the end of each phase.
  advance(150ms);
  EXPECT_GT(lamp->alphaValue(), 0.3);
  EXPECT_LT(lamp->alphaValue(), 0.7);
  advance(151ms);
  EXPECT_EQ(lamp->alphaValue(), 1.0) << "lit at 0.3 s";
  saveScreenshot(&light, "breathing-light-on");
  advance(100ms);
  EXPECT_GT(lamp->alphaValue(), 0.3);
  EXPECT_LT(lamp->alphaValue(), 0.7);
  advance(101ms);
  EXPECT_EQ(lamp->alphaValue(), 0.0) << "dark again 0.2 s later";
  // Nothing is left scheduled, so one call gives one blink and does not repeat itself.
  EXPECT_EQ(scheduler.pending(), 0u);
  saveScreenshot(&light, "breathing-light-off");
}

TEST_F(SmallViewsTest, ResourceTableNamesTheControlsColoursAndImages) {
  for (const char* name : {"tintColor", "75Color", "veryLightPinkColor", "lightPinkColor"}) {
    EXPECT_TRUE(ResourceTable::color(name).has_value()) << name;
  }
  EXPECT_FALSE(ResourceTable::color("noSuchColor").has_value());
  // With a fallback argument the lookup returns a plain colour, and without one an optional that
  // is empty for an unknown name.
  EXPECT_EQ(ResourceTable::color("noSuchColor", Qt::red), QColor(Qt::red));
  EXPECT_FALSE(ResourceTable::image("icon_light_on").isNull());
  EXPECT_TRUE(ResourceTable::image("no_such_image").isNull());
}

}  // namespace

#include "Controller/ControlBoard/CustomBalanceSlider.h"
#include "Controller/ControlBoard/CustomButton.h"
#include "Controller/ControlBoard/CustomSwitch.h"

namespace {

// Every control on one dark panel, the way the side board shows them, for the screenshot.
TEST_F(SmallViewsTest, ControlsOnABoardPanel) {
  QWidget panel;
  panel.resize(260, 200);
  // Without this the panel would not paint its palette colour when it has no window background of
  // its own.
  panel.setAutoFillBackground(true);
  QPalette palette = panel.palette();
  // value() throws when the table lacks the name, so a missing colour fails the test here instead
  // of giving a wrong picture.
  palette.setColor(QPalette::Window, ResourceTable::color("59Color").value());
  panel.setPalette(palette);

  auto* normal = new CustomButton(QRect(10, 10, 110, 30), scheduler, &panel);
  auto* selected = new CustomButton(QRect(130, 10, 110, 30), scheduler, &panel);
  auto* disabled = new CustomButton(QRect(10, 50, 110, 30), scheduler, &panel);
  for (CustomButton* button : {normal, selected, disabled}) {
    button->setCornerRadius(6);
    button->setBorderWidth(1);
    button->setActiveBorderColor(ResourceTable::color("tintColor").value());
    button->setActiveTextColor(Qt::white);
    button->setTitle("Compose");
  }
  selected->isSelected = true;
  selected->setState(true);
  selected->updateSelectedAppearance(true);
  disabled->setButtonEnabled(false);

  auto* mirror = new CustomSwitch(QRect(130, 55, 40, 20), scheduler, &panel);
  mirror->setOn(true, true);
  auto* off = new CustomSwitch(QRect(190, 55, 40, 20), scheduler, &panel);
  off->setOn(false, true);

  auto* ev = new CustomBalanceSlider(QRect(10, 100, 230, 20), &panel);
  ev->setType(CustomSliderType::Balance);
  ev->moveThumb(170);
  auto* gamma = new CustomBalanceSlider(QRect(10, 130, 230, 20), &panel);
  gamma->moveThumb(80);

  auto* slider = new CustomSlider(&panel);
  slider->setGeometry(10, 160, 160, 20);
  slider->setValue(40);
  slider->lineColor = ResourceTable::color("75Color").value();
  slider->tintColor = ResourceTable::color("tintColor").value();

  auto* light = new BreathingLightView(scheduler, &panel);
  light->setGeometry(200, 160, 24, 24);
  light->setupLights();
  light->blink();
  // 300 ms after blink() is the lamp's brightest moment, so the picture shows it lit.
  advance(std::chrono::milliseconds(300));

  saveScreenshot(&panel, "controls-panel");
}

}  // namespace
