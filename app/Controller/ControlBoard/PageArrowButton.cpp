/*
 * Paints a three-point chevron in the middle of the button, in a colour that depends on whether
 * the pointer is over it. The enter and leave handlers record the hover state and request the
 * repaint; clicks are left to QAbstractButton.
 */
#include "Controller/ControlBoard/PageArrowButton.h"

#include <QPainter>
#include <QPainterPath>

#include "Controller/ControlBoard/ResourceTable.h"

PageArrowButton::PageArrowButton(Direction direction, QWidget* parent)
    : QAbstractButton(parent), direction_(direction) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void PageArrowButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor colour = hovering_ ? ResourceTable::color("whiteColor", Qt::white)
                                  : ResourceTable::color("216Color", Qt::lightGray);
  const QPointF centre = QRectF(rect()).center();
  const double halfWidth = kChevronWidth / 2.0, halfHeight = kChevronHeight / 2.0;
  // Widget y grows downwards, so up puts the tip at -3 and, through -tip, the two arm ends at +3;
  // down mirrors this.
  const double tip = direction_ == Direction::up ? -halfHeight : halfHeight;
  QPainterPath chevron;
  chevron.moveTo(centre + QPointF(-halfWidth, -tip));
  chevron.lineTo(centre + QPointF(0, tip));
  chevron.lineTo(centre + QPointF(halfWidth, -tip));
  painter.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(chevron);
}

void PageArrowButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  hovering_ = true;
  update();
}

void PageArrowButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  hovering_ = false;
  update();
}
