#pragma once

#include <QPixmap>
#include <QWidget>

// A view that shows one image scaled into its bounds, at an opacity of its own.
class ImageView : public QWidget {
 public:
  explicit ImageView(QWidget* parent = nullptr);

  QPixmap image() const { return image_; }
  void setImage(const QPixmap& image);
  double alphaValue() const { return alpha_; }
  void setAlphaValue(double alpha);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap image_;
  double alpha_ = 1.0;
};
