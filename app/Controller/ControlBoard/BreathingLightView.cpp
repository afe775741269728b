/*
 * Shows a lamp as two stacked images and blinks it by animating the alpha of the upper one.
 * setupLights() creates the pair, and blink() runs two stages on one shared animation.
 */
#include "Controller/ControlBoard/BreathingLightView.h"

#include "Controller/ControlBoard/ImageView.h"
#include "Controller/ControlBoard/ResourceTable.h"

BreathingLightView::BreathingLightView(Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), animation_(scheduler) {}

BreathingLightView::~BreathingLightView() = default;

void BreathingLightView::setupLights() {
  animation_.stop();  // it drives the "on" image about to go
  auto* off = new ImageView(this);
  off->setGeometry(rect());
  off->setImage(ResourceTable::image("icon_light_off"));
  auto* on = new ImageView(this);
  on->setGeometry(rect());
  on->setImage(ResourceTable::image("icon_light_on"));
  on->setAlphaValue(0);
  // Direct children alone are listed, since deleting a child also deletes its own children and
  // would leave dangling entries.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child != off && child != on) delete child;
  }
  imageView_1 = off;
  imageView_2 = on;
  // Children added to a widget already on screen stay hidden until shown.
  off->show();
  on->show();
  on->raise();
}

void BreathingLightView::blink() {
  if (!imageView_2) return;
  ImageView* lamp = imageView_2;
  const double from = lamp->alphaValue();
  // From alpha 0.4, the lamp is at 0.7 halfway through.
  animation_.start(
      kLightUp, TimingCurve::linear, [lamp, from](double p) { lamp->setAlphaValue(from + (1.0 - from) * p); },
      [this, lamp] {
        animation_.start(kDimDown, TimingCurve::linear, [lamp](double p) { lamp->setAlphaValue(1.0 - p); });
      });
}
