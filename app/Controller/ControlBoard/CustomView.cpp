/*
 * Paints a rounded, bordered rectangle and passes its mouse events to the parent unless a flag
 * holds them back. Each style setter goes through turnLayerOn(), without which paintEvent()
 * returns early.
 */
#include "Controller/ControlBoard/CustomView.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

CustomView::CustomView(QWidget* parent) : QWidget(parent) {}

void CustomView::turnLayerOn() {
  wantsLayer_ = true;
  update();
}

void CustomView::setColor(const QColor& color) {
  color_ = color;
  turnLayerOn();
}

void CustomView::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  turnLayerOn();
}

void CustomView::setBorderWidth(double width) {
  borderWidth_ = width;
  turnLayerOn();
}

void CustomView::setBorderColor(const QColor& color) {
  borderColor_ = color;
  turnLayerOn();
}

void CustomView::paintEvent(QPaintEvent*) {
  if (!wantsLayer_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = rect();
  const double radius = std::clamp(cornerRadius_, 0.0, std::min(bounds.width(), bounds.height()) / 2);
  QPainterPath shape;
  shape.addRoundedRect(bounds, radius, radius);
  // Setting any one style property is enough to get here, so a view given only a border is also
  // filled with the initial black.
  painter.fillPath(shape, color_);
  if (borderWidth_ > 0 && borderColor_.alpha() > 0) {
    // The border lies inside the bounds, as a layer's does.
    const double inset = borderWidth_ / 2;
    QPainterPath edge;
    edge.addRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset),
                        std::max(0.0, radius - inset));
    painter.strokePath(edge, QPen(borderColor_, borderWidth_));
  }
}

void CustomView::forwardToParent(QMouseEvent* event) {
  QWidget* parent = parentWidget();
  if (!parent) return;
  // The parent expects its own coordinates: a view at (10, 5) hit at (3, 4) reports (13, 9).
  // Sending is synchronous, so a copy on the stack is enough.
  QMouseEvent copy(event->type(), mapToParent(event->position()), event->scenePosition(), event->globalPosition(),
                   event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
  QCoreApplication::sendEvent(parent, &copy);
}

void CustomView::mousePressEvent(QMouseEvent* event) {
  event->accept();  // keep the mouse, so the drags of this press come here
  if (!disableClick) forwardToParent(event);
}

void CustomView::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  // Only moves with a button held count as drags; plain hovering still goes on.
  if (disableDragged && event->buttons() != Qt::NoButton) return;
  forwardToParent(event);
}

void CustomView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // Neither flag holds back a release.
  forwardToParent(event);
}
