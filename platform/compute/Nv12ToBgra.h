#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "PlaneViews.h"
#include "WorkerPool.h"

// NV12 full range to BGRA by BT.601 full range in 14-bit fixed point, each chroma pair serving
// its 2 x 2 block; alpha is opaque. One definition for every picture the views draw.
namespace nv12 {

// Pixels [x, x + count) of one row (`x` may be odd); `out` gets one B, G, R, A word per pixel.
void ConvertRow(const std::uint8_t* luma, const std::uint8_t* chroma, int x, int count, std::uint32_t* out);

// The converted pixel (x, y), as B | G << 8 | R << 16 | A << 24.
std::uint32_t PixelAt(const Nv12View& picture, int x, int y);

}  // namespace nv12

// Bilinear scaling of a rectangle of an NV12 picture into a BGRA image, converting only the
// source rows the scaling reads (two per output row at most), so a large picture drawn small
// costs a fraction of converting it.
//
// The result is that of converting the rectangle to BGRA first and scaling it with
// cv::resize(INTER_LINEAR): the same sample positions and weights, and the vertical blend OpenCV's
// vector rows use; where OpenCV finishes a row with its scalar rounding instead (its last few
// bytes), a level may differ. Rows are shared among the pool's threads. Not for concurrent calls
// on one object; allocates only when a larger picture than before is drawn.
class Nv12BgraResizer {
 public:
  // `area` lies inside the picture; `out` is CV_8UC4 and not empty.
  void resize(const Nv12View& picture, const cv::Rect& area, cv::Mat& out, WorkerPool& pool);

 private:
  struct Taps {
    std::vector<std::int32_t> first;  // source column of each output column, from the area's left
    std::vector<std::int32_t> second;  // the column beside it (the same one at the right edge)
    std::vector<std::int16_t> firstWeight, secondWeight;  // 11-bit fixed point
  };
  // One worker's two horizontally scaled source rows (B, G, R planes, 11-bit fixed point).
  struct Rows {
    int source[2] = {-1, -1};
    std::vector<std::int32_t> scaled[2];
    std::vector<std::uint32_t> converted;  // the source row's span, BGRA
  };

  void scaleRow(const Nv12View& picture, const cv::Rect& area, int row, int width, std::int32_t* out,
                Rows& scratch) const;

  Taps columns_;
  std::vector<std::int32_t> rowFirst_, rowSecond_;
  std::vector<std::int16_t> rowFirstWeight_, rowSecondWeight_;
  std::vector<Rows> rows_;
};
