#pragma once

#include <QRectF>

// The bar a custom slider draws inside the rectangle its style gives: a track and a tint, both
// rounded with radius lineHeight / 2.
struct CustomSliderBar {
  QRectF track;
  QRectF tint;
  double radius = 0;
  double lineHeight = 0;  // the clamped height used for both

  static constexpr double kMinLineHeight = 2;
  static constexpr double kMaxLineHeight = 5;

  // `lineHeight` is clamped to [2, 5]; the bar sits (5 - e) / 2 below r's top. The tint is
  // (controlWidth - 8) * f wide, f = (value - minimum) / (maximum - minimum); an empty or
  // reversed range, or a value that is not a number, gives f = 0.
  static CustomSliderBar layout(const QRectF& r, double lineHeight, double value, double minimum, double maximum,
                                double controlWidth);
};
