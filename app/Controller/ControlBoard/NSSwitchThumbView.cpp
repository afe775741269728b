/*
 * Paints the thumb as a filled rounded rectangle with a circle outline on top; the fill is round
 * only when cornerRadius is half the side.
 */
#include "Controller/ControlBoard/NSSwitchThumbView.h"

#include <QPainter>
#include <QPainterPath>

NSSwitchThumbView::NSSwitchThumbView(QWidget* parent) : QWidget(parent) {}

void NSSwitchThumbView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath body;
  body.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
  painter.fillPath(body, fillColor);
  const double h = height();
  // The half-pixel inset keeps a thin outline inside the widget.
  const double radius = h / 2 - 0.5;
  if (radius <= 0) return;
  painter.setPen(QPen(lineColor, lineWidth));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(QPointF(h / 2, h / 2), radius, radius);
}
