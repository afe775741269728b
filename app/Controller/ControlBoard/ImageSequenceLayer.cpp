/*
 * Shows a list of pixmaps in turn, stretched over the widget, with a repeating timer that advances
 * the index and asks for a repaint. Geometry is fixed before the widget has a parent; once it gets
 * one, the distances to that parent's edges are recorded and an event filter on the parent keeps
 * them.
 */
#include "Controller/ControlBoard/ImageSequenceLayer.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <cmath>

ImageSequenceLayer::ImageSequenceLayer(Scheduler& scheduler, std::vector<QPixmap> images, float t,
                                       std::optional<QRect> frame)
    : images_(std::move(images)) {
  if (frame) setGeometry(*frame);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Five images with t = 1 give a loop of 0.5 s, so 0.1 s per image.
  duration_ = static_cast<float>(images_.size()) * t / 10.0f;
  if (!images_.empty()) index_ = 0;
  if (images_.empty() || !std::isfinite(duration_) || !(duration_ > 0)) return;
  const double perImage = static_cast<double>(duration_) / static_cast<double>(images_.size());
  const auto period = std::chrono::microseconds(std::llround(perImage * 1e6));
  // A step under half a microsecond rounds to zero; the first image then stays.
  if (period.count() <= 0) return;
  // The callback uses this object and is held by timer_, which is declared after images_ and
  // index_ and so destroyed before them.
  timer_ = scheduler.scheduleRepeating(period, [this] {
    index_ = (index_ + 1) % static_cast<int>(images_.size());
    update();
  });
}

ImageSequenceLayer::~ImageSequenceLayer() = default;

bool ImageSequenceLayer::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) followParent();
  return QWidget::event(event);
}

void ImageSequenceLayer::followParent() {
  if (followed_) followed_->removeEventFilter(this);
  followed_ = parentWidget();
  if (!followed_) return;
  // QRect::right() is x + width - 1, hence the + 1. A frame at x 10, 50 wide, in a parent 200 wide
  // has a right margin of 140.
  margins_ = followed_->size() - QSize(geometry().right() + 1, geometry().bottom() + 1);
  followed_->installEventFilter(this);
}

bool ImageSequenceLayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == followed_ && event->type() == QEvent::Resize) {
    // Only the size changes; the position stays. With that margin of 140, a parent grown to 300
    // gives a width of 300 - 140 - 10 = 150. A parent too small for the margins gives zero, not a
    // negative size.
    resize((followed_->size() - margins_ - QSize(x(), y())).expandedTo(QSize(0, 0)));
  }
  return QWidget::eventFilter(watched, event);
}

void ImageSequenceLayer::paintEvent(QPaintEvent*) {
  if (index_ < 0) return;
  const QPixmap& image = images_[static_cast<std::size_t>(index_)];
  if (image.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(QRectF(rect()), image, QRectF(image.rect()));
}

std::unique_ptr<ImageSequenceLayer> imageSequenceLayer(Scheduler& scheduler, std::vector<QPixmap> images,
                                                       std::optional<float> t, std::optional<QRect> frame) {
  return std::make_unique<ImageSequenceLayer>(scheduler, std::move(images), t.value_or(1.0f), frame);
}
