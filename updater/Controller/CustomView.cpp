#include "Controller/CustomView.h"

#include <QPainter>
#include <QPainterPath>

CustomView::CustomView(QWidget* parent) : QWidget(parent) {}

void CustomView::setColor(const QColor& color) {
  color_ = color;
  update();
}
void CustomView::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  update();
}
void CustomView::setBorderWidth(double width) {
  borderWidth_ = width;
  update();
}
void CustomView::setBorderColor(const QColor& color) {
  borderColor_ = color;
  update();
}

void CustomView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The border lies inside the bounds, as a layer's border does.
  const double inset = borderWidth_ / 2.0;
  const QRectF area = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  QPainterPath path;
  path.addRoundedRect(area, cornerRadius_, cornerRadius_);
  painter.fillPath(path, color_);
  if (borderWidth_ > 0) {
    painter.setPen(QPen(borderColor_, borderWidth_));
    painter.drawPath(path);
  }
}
