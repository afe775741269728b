#pragma once

#include <cstdint>
#include <vector>

#include "KetrelLayoutTypes.h"
#include "KetrelTypes.h"

// Solid and dashed rectangle borders drawn into an NV12 picture (Y plane followed by the
// interleaved U,V plane). Rows are kept inside a valid range and the picture; on a 360-degree
// picture a border that runs across the seam continues at the other edge.
class BorderRenderer {
 public:
  // 0 draws solid lines, anything else dashed ones.
  using BorderConfig = int;

  static constexpr int kLineWidthBase = 10;
  static constexpr int kDashPeriodBase = 18;
  static constexpr int kDashLengthBase = 12;

  explicit BorderRenderer(bool is_360 = false) : is_360_(is_360) {}
  void SetIs360(bool is_360) { is_360_ = is_360; }

  // Draws the chosen edges (bit 0 top, 1 bottom, 2 left, 3 right) of every rect, with line width
  // and dash lengths from `scale`; no row outside `valid` is touched.
  void RenderRectBorderWithValidRange(uint8_t* buf, const int& width, const int& height, rect valid,
                                      const std::vector<rect>& rects, const int3& color, float scale,
                                      BorderConfig config, unsigned edges) const;
  void RenderRectBorder(uint8_t* buf, const int& width, const int& height, const std::vector<rect>& rects,
                        const int3& color, float scale, BorderConfig config, unsigned edges) const;

  // Line primitives. Vertical lines: `rows` rows of `line_width` pixels. Horizontal lines:
  // `length` pixels over `rows` rows. The U,V plane is filled over the same bytes for rows / 2
  // chroma rows from `uv_start`. Dashes are 8 * on_units pixels in every 8 * period_units.
  static void DrawVerticalSolidLine(uint8_t* y_start, uint8_t* uv_start, int stride, int rows, int line_width,
                                    const int3& color);
  static void DrawVerticalDashedLine(uint8_t* y_start, uint8_t* uv_start, int stride, int rows, int line_width,
                                     const int3& color, int period_units, int on_units);
  static void DrawHorizontalSolidLine(uint8_t* y_start, uint8_t* uv_start, int stride, int length, int rows,
                                      const int3& color);
  static void DrawHorizontalDashedLine(uint8_t* y_start, uint8_t* uv_start, int stride, int length, int rows,
                                       const int3& color, int period_units, int on_units);

 private:
  bool is_360_;
};
