#pragma once

#include <climits>
#include <concepts>

// The one float-to-int conversion for values that may come from outside (caller rects, sizes,
// settings): truncates toward zero like a cast, but saturates at the int range instead of
// overflowing, and maps NaN to 0. A plain cast of such a value is undefined behaviour.
template <std::floating_point F>
constexpr int SaturatingInt(F v) noexcept {
  // 2^31 is exact in every floating type; INT_MAX itself is not exact in float.
  constexpr F kTwoPow31 = static_cast<F>(2147483648.0);
  if (!(v == v)) return 0;
  if (v >= kTwoPow31) return INT_MAX;
  if (v <= -kTwoPow31) return INT_MIN;
  return static_cast<int>(v);
}
