/*
 * Asks the view for a new picture on refresh() and paints the one it last drew; a plain repaint
 * composes nothing.
 */
#include "LayoutViewWidget.h"

#include <QImage>
#include <QPainter>

LayoutViewWidget::LayoutViewWidget(LayoutView& view, QWidget* parent) : QWidget(parent), view_(view) {
  // Qt no longer clears the background, so paintEvent() must cover the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void LayoutViewWidget::refresh() {
  view_.refresh();
  update();
}

void LayoutViewWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // QImage only wraps these bytes, so this reference must live until drawing ends.
  const std::shared_ptr<const PixelBuffer> picture = view_.drawable();
  if (!picture) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  // B, G, R, A bytes are Format_ARGB32 on a little-endian machine.
  const QImage image(picture->plane(0).data(), picture->width(), picture->height(),
                     static_cast<qsizetype>(picture->stride()), QImage::Format_ARGB32);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect(), image);
}
