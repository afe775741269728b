/*
 * Converts floating-point coordinates to 32-bit integers, giving an empty result in place of a
 * value that cannot be represented.
 */
#include "EditGeometry.h"

#include <cmath>
#include <cstdint>
#include <limits>

std::optional<int> TruncatedInt32(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double truncated = std::trunc(value);
  // Compared after truncation, so 2147483647.9 still passes as 2147483647; a cast out of range
  // would be undefined behaviour.
  if (truncated < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
      truncated > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::nullopt;
  return static_cast<int>(truncated);
}

std::optional<IntRect> TruncatedRect(double x, double y, double width, double height) {
  const auto ix = TruncatedInt32(x), iy = TruncatedInt32(y);
  const auto iw = TruncatedInt32(width), ih = TruncatedInt32(height);
  if (!ix || !iy || !iw || !ih) return std::nullopt;
  return IntRect{*ix, *iy, *iw, *ih};
}
