/*
 * Paints one pixmap centred in the widget, as large as fits without distorting it, so a differing
 * shape leaves empty strips.
 */
#include "Controller/ControlBoard/ImageView.h"

#include <QPainter>
#include <algorithm>

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

void ImageView::setImage(const QPixmap& image) {
  image_ = image;
  update();
}

void ImageView::setAlphaValue(double alpha) {
  // Clamped because QPainter::setOpacity expects 0 to 1; at 0 paintEvent draws nothing.
  alpha_ = std::clamp(alpha, 0.0, 1.0);
  update();
}

void ImageView::paintEvent(QPaintEvent*) {
  if (image_.isNull() || alpha_ <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setOpacity(alpha_);
  QRectF target(QPointF(0, 0), image_.deviceIndependentSize().scaled(size(), Qt::KeepAspectRatio));
  target.moveCenter(QRectF(rect()).center());
  painter.drawPixmap(target, image_, QRectF(image_.rect()));
}
