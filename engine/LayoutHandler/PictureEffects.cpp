/*
 * Edits NV12 pictures in place, with rows packed at exactly width bytes and the chroma rows
 * directly after the Y plane. The two area effects share Span for rounding and clipping, while
 * mirroring handles the whole picture. A null buffer or a non-positive size leaves everything
 * unchanged.
 */
#include "LayoutHandler/PictureEffects.h"
#include "SaturatingCast.h"

#include <algorithm>
#include <utility>

#include "LayoutHandler/PixelMath.h"

using pixel_math::ClearBit0;
using pixel_math::PlaneSize;

namespace {

// The rows and columns of an area, from its even origin, clipped to the picture.
struct AreaSpan {
  int row_begin, row_end, col_begin, col_end;
};

AreaSpan Span(int width, int height, const rect& area) {
  // The extent counts from the rounded origin, so x = 5 with width 10 covers columns 4 to 13. The
  // ends are summed in 64 bits because a saturated origin plus a size could overflow int. An area
  // off the picture gives an end at or before its begin, and the loops do not run.
  const int x0 = ClearBit0(SaturatingInt(area.x)), y0 = ClearBit0(SaturatingInt(area.y));
  const int64_t x1 = static_cast<int64_t>(x0) + SaturatingInt(area.width);
  const int64_t y1 = static_cast<int64_t>(y0) + SaturatingInt(area.height);
  return {std::max(y0, 0), static_cast<int>(std::min<int64_t>(y1, height)), std::max(x0, 0),
          static_cast<int>(std::min<int64_t>(x1, width))};
}

}  // namespace

void PictureEffects::MirrorBuffer_NV12(uint8_t* nv12, int width, int height) {
  if (nv12 == nullptr || width <= 0 || height <= 0) return;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = nv12 + static_cast<ptrdiff_t>(y) * width;
    std::reverse(row, row + width);
  }
  if (height <= 1) return;
  const int pairs = width / 2;
  uint8_t* const uv = nv12 + PlaneSize(width, height);
  for (int k = 0; k < height / 2; ++k) {
    uint8_t* row = uv + static_cast<ptrdiff_t>(k) * width;
    for (int a = 0, b = pairs - 1; a < b; ++a, --b) {
      std::swap(row[2 * a], row[2 * b]);
      std::swap(row[2 * a + 1], row[2 * b + 1]);
    }
  }
}

void PictureEffects::SetGrayScale(uint8_t* nv12, int width, int height, rect area) {
  if (nv12 == nullptr || width <= 0 || height <= 0) return;
  const AreaSpan s = Span(width, height, area);
  uint8_t* const uv = nv12 + PlaneSize(width, height);
  // Two luma rows share a chroma row, which is simply written twice; the second condition stops an
  // odd last row from running past the chroma plane.
  for (int y = s.row_begin; y < s.row_end && y / 2 < height / 2; ++y) {
    uint8_t* row = uv + static_cast<ptrdiff_t>(y / 2) * width;
    for (int x = s.col_begin; x < s.col_end; ++x) {
      const int c = ClearBit0(x);
      if (c + 1 >= width) continue;
      row[c] = 128;
      row[c + 1] = 128;
    }
  }
}

void PictureEffects::HalveLuminance(uint8_t* nv12, int width, int height, rect area) {
  if (nv12 == nullptr || width <= 0 || height <= 0) return;
  const AreaSpan s = Span(width, height, area);
  for (int y = s.row_begin; y < s.row_end; ++y) {
    uint8_t* row = nv12 + static_cast<ptrdiff_t>(y) * width;
    // Repeated calls accumulate: 200 becomes 100, then 50.
    for (int x = s.col_begin; x < s.col_end; ++x) row[x] = static_cast<uint8_t>(row[x] >> 1);
  }
}
