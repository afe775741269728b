#pragma once

#include <QColor>
#include <QSlider>

#include "Controller/ControlBoard/CustomSliderBar.h"

// A horizontal slider whose bar is two thin rounded bars: the track in `lineColor` and, from
// the left end, the tint in `tintColor` up to the value. The knob is the style's.
class CustomSlider : public QSlider {
 public:
  explicit CustomSlider(QWidget* parent = nullptr);

  QColor lineColor{Qt::lightGray};
  QColor tintColor{Qt::blue};
  double lineHeight() const { return lineHeight_; }
  void setLineHeight(double height) { lineHeight_ = height; update(); }

  // Draws the bar inside r (the groove the style gives) and stores the clamped line height back;
  // answers what it drew.
  CustomSliderBar drawBarInside(QPainter& painter, const QRectF& r);
  // The groove rectangle of the current style.
  QRectF barRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double lineHeight_ = 3;
};
