#pragma once

#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "dispatch/Scheduler.h"

// A view that plays a list of images in an endless loop, each for t / 10 seconds (the whole
// loop lasts count * t / 10 s, computed in single precision). It starts at the first image when
// made; the owner puts it into a view (setParent) and stops it by deleting it. It keeps its
// distances to its parent's edges when the parent is resized. With no images, or a loop of no
// positive length, it shows the first image (if any) and never changes.
class ImageSequenceLayer : public QWidget {
 public:
  ImageSequenceLayer(Scheduler& scheduler, std::vector<QPixmap> images, float t = 1.0f,
                     std::optional<QRect> frame = std::nullopt);
  ~ImageSequenceLayer() override;

  // Loop length in seconds.
  float duration() const { return duration_; }
  // The image shown now, or -1 with no images.
  int currentImageIndex() const { return index_; }
  std::size_t imageCount() const { return images_.size(); }
  bool isAnimating() const { return timer_.isActive(); }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void followParent();

  std::vector<QPixmap> images_;
  float duration_ = 0;
  int index_ = -1;
  Timer timer_;
  QWidget* followed_ = nullptr;
  QSize margins_;  // to the parent's right and bottom edges
};

// Makes the looping image layer of the face-scan and notification animations.
std::unique_ptr<ImageSequenceLayer> imageSequenceLayer(Scheduler& scheduler, std::vector<QPixmap> images,
                                                       std::optional<float> t = std::nullopt,
                                                       std::optional<QRect> frame = std::nullopt);
