/*
 * Computes thumb position, tint bar and value for the slider as pure functions of its
 * measurements.
 */
#include "Controller/ControlBoard/BalanceSliderGeometry.h"

#include <cmath>

namespace BalanceSliderGeometry {

double clampThumbCentre(double x, double h, double trackWidth) {
  const double low = h / 2;
  const double high = h / 2 + trackWidth;
  // With h = 20 and a track of 100, the centre stays within 10 to 110.
  if (!(x >= low)) return low;  // also NaN
  return x > high ? high : x;
}

TintSpan tintFor(CustomSliderType type, double x, double h, double trackWidth, double tickWidth) {
  if (type == CustomSliderType::Normal) return {h / 2, x};
  // For the same sizes the middle is 60: x = 80 gives a bar from 60, 20 wide.
  const double middle = trackWidth / 2 + h / 2;
  if (x > middle) return {middle, x - middle};
  return {x - tickWidth, middle - x};
}

float valueFor(double thumbLeft, double trackWidth) {
  if (!(trackWidth > 0) || !std::isfinite(thumbLeft)) return 0.0f;
  return static_cast<float>(thumbLeft / trackWidth);
}

}  // namespace BalanceSliderGeometry
