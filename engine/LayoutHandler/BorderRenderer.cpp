/*
 * Draws rectangle borders straight into an NV12 picture by filling byte runs in the Y plane and
 * the matching runs in the U,V plane. Each rect is turned into even pixel edges, wrapped or
 * clamped to the picture, and cut to the allowed rows before a primitive writes anything. The
 * primitives check only for empty sizes, so the bounds of every write rest on the clipping done by
 * the caller. Even coordinates matter throughout, because one U,V pair covers two columns and two
 * rows.
 */
#include "LayoutHandler/BorderRenderer.h"
#include "SaturatingCast.h"

#include <algorithm>
#include <cstring>

#include "LayoutHandler/PixelMath.h"

using pixel_math::EvenTowardZero;
using pixel_math::LowByte;
using pixel_math::PlaneSize;

namespace {

// An odd byte count ends on a lone U: 5 bytes give u v u v u. The row must start on a U byte,
// meaning an even column, or the two colour channels swap.
void FillPairs(uint8_t* row, int bytes, uint8_t u, uint8_t v) {
  for (int j = 0; j + 1 < bytes; j += 2) {
    row[j] = u;
    row[j + 1] = v;
  }
  if (bytes % 2) row[bytes - 1] = u;
}

// Fills the bytes of [0, length) whose offset lies in a dash: offset mod period < on.
void FillDashed(uint8_t* row, int length, int period, int on, uint8_t value) {
  // The last dash is cut at the end of the row. With length 200, period 144 and on 96, bytes 0 to
  // 95 and 144 to 199 are filled. The period must be positive or the loop does not advance.
  for (int start = 0; start < length; start += period)
    std::memset(row + start, value, static_cast<size_t>(std::min(on, length - start)));
}

void FillDashedPairs(uint8_t* row, int length, int period, int on, uint8_t u, uint8_t v) {
  // The period is a multiple of 8 here, so every dash starts at an even offset and keeps the U,V
  // order.
  for (int start = 0; start < length; start += period) FillPairs(row + start, std::min(on, length - start), u, v);
}

}  // namespace

void BorderRenderer::DrawVerticalSolidLine(uint8_t* y_start, uint8_t* uv_start, int stride, int rows, int line_width,
                                           const int3& color) {
  if (rows <= 0 || line_width <= 0) return;
  for (int i = 0; i < rows; ++i)
    std::memset(y_start + static_cast<ptrdiff_t>(i) * stride, LowByte(color.x), static_cast<size_t>(line_width));
  // Chroma has half the rows but the same number of bytes per row, so the line width is not halved
  // here. An odd last luma row gets no chroma row of its own.
  for (int k = 0; k < rows / 2; ++k)
    FillPairs(uv_start + static_cast<ptrdiff_t>(k) * stride, line_width, LowByte(color.y), LowByte(color.z));
}

void BorderRenderer::DrawVerticalDashedLine(uint8_t* y_start, uint8_t* uv_start, int stride, int rows, int line_width,
                                            const int3& color, int period_units, int on_units) {
  // A zero period would make the modulo below divide by zero.
  if (rows <= 0 || line_width <= 0 || period_units <= 0) return;
  for (int i = 0; i < rows; ++i)
    if (i % (8 * period_units) < 8 * on_units)
      std::memset(y_start + static_cast<ptrdiff_t>(i) * stride, LowByte(color.x), static_cast<size_t>(line_width));
  // Chroma rows count at half the luma rate, hence 4 instead of 8. With 18 and 12 units, luma rows
  // 0 to 95 of every 144 are on, and so are chroma rows 0 to 47 of every 72.
  for (int k = 0; k < rows / 2; ++k)
    if (k % (4 * period_units) < 4 * on_units)
      FillPairs(uv_start + static_cast<ptrdiff_t>(k) * stride, line_width, LowByte(color.y), LowByte(color.z));
}

void BorderRenderer::DrawHorizontalSolidLine(uint8_t* y_start, uint8_t* uv_start, int stride, int length, int rows,
                                             const int3& color) {
  // Both solid lines are plain filled blocks, so only the argument order differs: the length
  // becomes the width of each row.
  DrawVerticalSolidLine(y_start, uv_start, stride, rows, length, color);
}

void BorderRenderer::DrawHorizontalDashedLine(uint8_t* y_start, uint8_t* uv_start, int stride, int length, int rows,
                                              const int3& color, int period_units, int on_units) {
  if (rows <= 0 || length <= 0 || period_units <= 0) return;
  // One period serves both planes, unlike in the vertical case, because a chroma row has as many
  // bytes as a luma row.
  const int period = 8 * period_units, on = 8 * on_units;
  for (int i = 0; i < rows; ++i)
    FillDashed(y_start + static_cast<ptrdiff_t>(i) * stride, length, period, on, LowByte(color.x));
  for (int k = 0; k < rows / 2; ++k)
    FillDashedPairs(uv_start + static_cast<ptrdiff_t>(k) * stride, length, period, on, LowByte(color.y),
                    LowByte(color.z));
}

void BorderRenderer::RenderRectBorder(uint8_t* buf, const int& width, const int& height,
                                      const std::vector<rect>& rects, const int3& color, float scale,
                                      BorderConfig config, unsigned edges) const {
  const rect whole{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), -1};
  RenderRectBorderWithValidRange(buf, width, height, whole, rects, color, scale, config, edges);
}

void BorderRenderer::RenderRectBorderWithValidRange(uint8_t* buf, const int& width, const int& height, rect valid,
                                                    const std::vector<rect>& rects, const int3& color, float scale,
                                                    BorderConfig config, unsigned edges) const {
  const int W = width, H = height;
  // NV12 pictures have even sides; an odd one has no well-defined last chroma row.
  if (buf == nullptr || rects.empty() || W < 2 || H < 2 || (W | H) & 1) return;
  // A line never gets wider than the picture.
  const int lw = std::min((SaturatingInt(static_cast<float>(kLineWidthBase) * scale) + 1) & ~1, W & ~1);
  // A zero or negative scale ends here. Scale 0.5 gives 5, rounded up to a width of 6, so that
  // whole chroma pairs are covered.
  if (lw <= 0) return;
  // Dash sizes are in units of 8 pixels: scale 1 gives 18 and 12, so 96 pixels on in every 144.
  // The limits keep the period positive and the dash no longer than its period.
  const int period = std::max(SaturatingInt(static_cast<float>(kDashPeriodBase) * scale), 2);
  const int on = std::max(std::min(SaturatingInt(static_cast<float>(kDashLengthBase) * scale), period), 1);
  const int range_top = std::max(EvenTowardZero(SaturatingInt(valid.y)), 0);
  const int range_bottom = std::min(EvenTowardZero(SaturatingInt(valid.y + valid.height)), H);

  uint8_t* const y_plane = buf;
  uint8_t* const uv_plane = buf + PlaneSize(W, H);
  auto y_at = [&](int row, int col) { return y_plane + static_cast<ptrdiff_t>(row) * W + col; };
  // Two luma rows share one chroma row of W bytes, and an even column lands on its U byte.
  auto uv_at = [&](int row, int col) { return uv_plane + static_cast<ptrdiff_t>(row / 2) * W + col; };

  auto vertical = [&](int col, int row, int rows) {
    if (rows <= 0) return;
    if (config != 0)
      DrawVerticalDashedLine(y_at(row, col), uv_at(row, col), W, rows, lw, color, period, on);
    else
      DrawVerticalSolidLine(y_at(row, col), uv_at(row, col), W, rows, lw, color);
  };
  auto horizontal_piece = [&](int col, int length, int row, int rows) {
    if (rows <= 0 || length <= 0) return;
    if (config != 0)
      DrawHorizontalDashedLine(y_at(row, col), uv_at(row, col), W, length, rows, color, period, on);
    else
      DrawHorizontalSolidLine(y_at(row, col), uv_at(row, col), W, length, rows, color);
  };

  for (const rect& r : rects) {
    const int top = EvenTowardZero(SaturatingInt(r.y));
    // This is the exclusive end row. The added 1 lets an odd lower edge keep its last row: y 10
    // and height 21 give 32.
    const int bottom = EvenTowardZero(SaturatingInt(r.y + r.height + 1.0f));
    const int raw_left = SaturatingInt(r.x);
    const int raw_right = SaturatingInt(r.x + r.width + 1.0f);
    int left = EvenTowardZero(raw_left);
    int right = EvenTowardZero(raw_right);
    if (is_360_) {
      // Moves an edge by one turn: with W 1920, -20 becomes 1900 and 1930 becomes 10. An edge
      // equal to W stays there, so a border ending at the picture's side is not folded to column
      // 0.
      if (raw_left < -1) left += W;
      if (raw_right < -1) right += W;
      if (left > W) left -= W;
      if (right > W) right -= W;
    } else {
      if (raw_left < -1) left = 0;
      if (raw_right < -1) right = 0;
    }
    // Rects further than one picture width away stay at the edges instead of leaving the rows.
    left = std::clamp(left, 0, W);
    right = std::clamp(right, 0, W);

    // Shifts the left line inwards where it would run past the row end. The right line likewise
    // gets at least one line width of room from column 0.
    const int line_x = left + lw > W ? W - lw : left;
    const int right_end = std::max(right, lw);
    const int row_begin = std::max(top, range_top);
    const int row_end = std::min({bottom, H, range_bottom});

    if (edges & kEdgeLeft) vertical(line_x, row_begin, row_end - row_begin);
    if (edges & kEdgeRight) vertical(right_end - lw, row_begin, row_end - row_begin);

    auto horizontal = [&](int row, int rows) {
      // With W 1920, line_x 1900 and right_end 60, the pieces are columns 1900 to 1919 and 0 to
      // 59. Dashes restart at the beginning of each piece.
      if (right_end - line_x > 0) {
        horizontal_piece(line_x, right_end - line_x, row, rows);
      } else {  // across the seam: to the end of the row, then on from column 0
        horizontal_piece(line_x, W - line_x, row, rows);
        horizontal_piece(0, right_end, row, rows);
      }
    };
    // A rect whose top lies outside the range gets no top line at all, while its sides are merely
    // shortened. This way a cut border does not look closed.
    if ((edges & kEdgeTop) && range_top <= top && top < range_bottom)
      horizontal(top, std::min(lw, range_bottom - top));
    // The bottom is an exclusive end, so it may equal range_bottom but must lie beyond range_top.
    if ((edges & kEdgeBottom) && range_top < bottom && bottom <= range_bottom) {
      // The bottom line ends at the rect's bottom and never climbs above the valid range.
      const int start = std::max(bottom - lw, range_top);
      horizontal(start, bottom - start);
    }
  }
}
