/*
 * Keeps a view round by matching its corner radius to half its width before each paint, so resizes
 * need no handler.
 */
#include "Controller/ControlBoard/ThumbView.h"

#include "Controller/ControlBoard/ResourceTable.h"

ThumbView::ThumbView(QWidget* parent) : CustomView(parent) {
  setColor(ResourceTable::color("veryLightPinkColor", Qt::lightGray));
}

void ThumbView::paintEvent(QPaintEvent* event) {
  if (cornerRadius() != width() / 2.0) setCornerRadius(width() / 2.0);
  CustomView::paintEvent(event);
}
