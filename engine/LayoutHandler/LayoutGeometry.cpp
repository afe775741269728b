/*
 * Compares, blends and intersects rects, and computes grid cell centres, without keeping any
 * state. The blends that wrap first shift the smaller coordinate by one period when the way across
 * the seam is shorter, mix as on a flat picture, then fold the result back. One subtraction is
 * enough for the fold when both inputs lie in 0 to period and the weight in 0 to 1.
 */
#include "LayoutHandler/LayoutGeometry.h"
#include "SaturatingCast.h"

#include <cmath>
#include <cstdlib>

// The comparison is strict, so a t of 0 rejects even two identical rects.
bool WithinTolerance(const rect& a, const rect& b, float t) {
  return t > std::fabs(a.x - b.x) && t > std::fabs(a.y - b.y) && t > std::fabs(a.width - b.width) &&
         t > std::fabs(a.height - b.height);
}

// The id comes from a, so the rect whose identity must survive goes first.
rect WeightedRect(const rect& a, const rect& b, float w) {
  return {w * a.x + (1.0f - w) * b.x, w * a.y + (1.0f - w) * b.y, w * a.width + (1.0f - w) * b.width,
          w * a.height + (1.0f - w) * b.height, a.id};
}

// Centres decide which way is shorter, but x is what gets shifted. With period 3840, width 100,
// a.x 10, b.x 3700 and w 0.2, the centres 60 and 3750 are 3690 apart directly and 150 across the
// seam, so a.x becomes 3850 and the blend gives 3730.
rect WeightedRect360(rect a, rect b, float w, int period) {
  const int ca = SaturatingInt(a.x + a.width / 2.0f);
  const int cb = SaturatingInt(b.x + b.width / 2.0f);
  const int d = std::abs(ca - cb);
  if (period - d < d) {
    if (ca < cb) a.x += static_cast<float>(period);
    else b.x += static_cast<float>(period);
  }
  rect r = WeightedRect(a, b, w);
  // x == period is column 0 again; leaving it there would fail every later bounds check.
  if (r.x >= static_cast<float>(period)) r.x -= static_cast<float>(period);
  return r;
}

int WeightedValue(int a, int b, float w) {
  return SaturatingInt((1.0f - w) * static_cast<float>(b) + w * static_cast<float>(a));
}

float WeightedValue(float a, float b, float w) { return w * a + (1.0f - w) * b; }

// With period 3840, a 10, b 3830 and w 0.25, a becomes 3850 and the result is 3835 instead of a
// jump across the whole panorama.
int WeightedValue360(int a, int b, float w, int period) {
  const int d = std::abs(a - b);
  if (period - d < d) {
    if (a < b) a += period;
    else b += period;
  }
  int e = SaturatingInt((1.0f - w) * static_cast<float>(b) + w * static_cast<float>(a));
  if (e >= period) e -= period;
  return e;
}

float WeightedValue360(float a, float b, float w, float period) {
  const float d = std::fabs(a - b);
  if (d > period - d) {
    if (a < b) a += period;
    else b += period;
  }
  float e = (1.0f - w) * b + w * a;
  if (e >= period) e -= period;
  return e;
}

namespace {

// Measures from the later start to the earlier end: 0 to 100 and 60 to 160 overlap by 40. The
// clamp to 0 covers a negative length.
int Overlap(float a0, float aw, float b0, float bw) {
  const float a1 = a0 + aw, b1 = b0 + bw;
  const float end = b1 < a1 ? b1 : a1;
  if (a0 <= b0 && b0 <= a1) return SaturatingInt(std::fmax(0.0f, end - b0));
  if (b0 <= a0 && a0 <= b1) return SaturatingInt(std::fmax(0.0f, end - a0));
  return 0;
}

}  // namespace

int IntersectionX(const rect& a, const rect& b) { return Overlap(a.x, a.width, b.x, b.width); }
int IntersectionY(const rect& a, const rect& b) { return Overlap(a.y, a.height, b.y, b.height); }

// Outside the nine-cell grid the result depends on index alone, not on count. For a 1920 x 1080
// area at the origin with no gap, index 3 of 4 is the lower right quarter, centre (1440, 810).
rect get_grid_mode_dst_start_position(int count, int index, int gap, rect area) {
  const float X = area.x, Y = area.y, Wd = area.width, Ht = area.height;
  const float G = static_cast<float>(gap);
  const float half = (Wd - G) / 2.0f;
  const float third = (Wd - 2.0f * G) / 3.0f;
  const float half_row = (Ht - G) / 2.0f;
  float x = 0, w = 0, y = 0, h = 0;
  bool found = true;
  if (count == 9) {
    const float third_row = (Ht - 2.0f * G) / 3.0f;
    switch (index) {
      case 1: x = X; w = Wd; y = Y; h = Ht; break;
      case 2: x = X + half + G; w = half; y = Y; h = Ht; break;
      case 3: x = X + 2.0f * third + 2.0f * G; w = third; y = Y; h = Ht; break;
      case 4: x = X + half + G; w = half; y = Y + half_row + G; h = half_row; break;
      // Second cell of a centred pair: half the width left over by two thirds and a gap, then one
      // cell and one gap.
      case 5: x = X + (Wd - 2.0f * third - G) / 2.0f + third + G; w = third; y = Y + half_row + G; h = half_row; break;
      case 6: x = X + 2.0f * third + 2.0f * G; w = third; y = Y + half_row + G; h = half_row; break;
      case 7: x = X + (Wd - third) / 2.0f; w = third; y = Y + 2.0f * third_row + 2.0f * G; h = third_row; break;
      case 8:
        x = X + (Wd - 2.0f * third + G) / 2.0f + third + G; w = third;
        y = Y + 2.0f * third_row + 2.0f * G; h = third_row;
        break;
      case 9: x = X + 2.0f * third + 2.0f * G; w = third; y = Y + 2.0f * third_row + 2.0f * G; h = third_row; break;
      default: found = false;
    }
  } else {
    switch (index) {
      case 1: x = X; w = Wd; y = Y; h = Ht; break;
      case 2: x = X + half + G; w = half; y = Y; h = Ht; break;
      case 3:
      case 4: x = X + half + G; w = half; y = Y + half_row + G; h = half_row; break;
      case 5:
      case 6: x = X + 2.0f * third + 2.0f * G; w = third; y = Y + half_row + G; h = half_row; break;
      case 7:
      case 8: {
        const float quarter = (Wd - 3.0f * G) / 4.0f;
        x = X + 3.0f * quarter + 3.0f * G; w = quarter; y = Y + half_row + G; h = half_row;
        break;
      }
      default: found = false;
    }
  }
  // An index without a cell yields the origin with id -1, the same id a valid centre carries, so
  // the id cannot tell them apart.
  if (!found) return {0.0f, 0.0f, 1.0f, 1.0f, -1};
  return {x + w / 2.0f, y + h / 2.0f, 1.0f, 1.0f, -1};
}
