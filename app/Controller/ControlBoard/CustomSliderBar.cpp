/*
 * Computes, without drawing, where a slider's track and tint lie.
 */
#include "Controller/ControlBoard/CustomSliderBar.h"

#include <algorithm>
#include <cmath>

CustomSliderBar CustomSliderBar::layout(const QRectF& r, double lineHeight, double value, double minimum,
                                        double maximum, double controlWidth) {
  CustomSliderBar bar;
  // NaN fails the comparisons in std::clamp and would pass through, so it is tested first.
  const double e = std::isnan(lineHeight) ? kMinLineHeight : std::clamp(lineHeight, kMinLineHeight, kMaxLineHeight);
  bar.lineHeight = e;
  bar.radius = e / 2;
  const double y = e < kMaxLineHeight ? r.y() + (kMaxLineHeight - e) / 2 : r.y();
  bar.track = QRectF(r.x(), y, r.width(), e);
  double f = 0;
  if (maximum > minimum && std::isfinite(value)) f = (value - minimum) / (maximum - minimum);
  // With controlWidth 108, value 25 in 0 to 100 gives 100 * 0.25 = 25.
  bar.tint = QRectF(r.x(), y, (controlWidth - 8) * f, e);
  return bar;
}
