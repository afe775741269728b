/*
 * Paints the slider in two passes: its own thin bar inside the style's groove rectangle, then the
 * style's handle on top. CustomSliderBar::layout() works out the bar from the slider's value and
 * range.
 */
#include "Controller/ControlBoard/CustomSlider.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSlider>

CustomSlider::CustomSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

QRectF CustomSlider::barRect() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
}

CustomSliderBar CustomSlider::drawBarInside(QPainter& painter, const QRectF& r) {
  const CustomSliderBar bar = CustomSliderBar::layout(r, lineHeight_, value(), minimum(), maximum(), width());
  // A height set out of range reads back unchanged until the next paint: 9 becomes 5 here.
  lineHeight_ = bar.lineHeight;
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath track;
  track.addRoundedRect(bar.track, bar.radius, bar.radius);
  painter.fillPath(track, lineColor);
  if (bar.tint.width() > 0) {
    QPainterPath tint;
    tint.addRoundedRect(bar.tint, bar.radius, bar.radius);
    painter.fillPath(tint, tintColor);
  }
  return bar;
}

void CustomSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF groove = barRect();
  // The groove's vertical middle, with room for the tallest bar.
  drawBarInside(painter, QRectF(groove.x(), groove.center().y() - CustomSliderBar::kMaxLineHeight / 2, groove.width(),
                                CustomSliderBar::kMaxLineHeight));
  QStyleOptionSlider option;
  initStyleOption(&option);
  // Limits the style to the handle; otherwise it could also draw its own groove over the bar.
  option.subControls = QStyle::SC_SliderHandle;
  style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}
