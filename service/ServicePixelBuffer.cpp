/*
 * Splits a packed NV12 frame into plane views without copying pixels, and checks that a frame's
 * planes are large enough to read. PackedNV12 accepts short data and cuts the planes to it;
 * IsCompleteNV12 is what then reports the shortage.
 */
#include "ServicePixelBuffer.h"

#include <algorithm>

ServicePixelBuffer ServicePixelBuffer::PackedNV12(std::span<const std::uint8_t> data, int width, int height) {
  ServicePixelBuffer buffer;
  buffer.width = width;
  buffer.height = height;
  if (width <= 0 || height <= 0) return buffer;
  const std::size_t luma = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  buffer.y = data.subspan(0, std::min(luma, data.size()));
  buffer.y_stride = static_cast<std::size_t>(width);
  // A 4 x 4 frame has 16 luma bytes and leaves 8 for UV. With nothing left, uv stays empty.
  if (data.size() > luma) buffer.uv = data.subspan(luma);
  buffer.uv_stride = static_cast<std::size_t>(width);
  return buffer;
}

namespace {

// Whether `rows` rows of `row_bytes` at `stride` fit in `plane`.
bool PlaneHolds(std::span<const std::uint8_t> plane, std::size_t stride, std::size_t row_bytes, std::size_t rows) {
  if (plane.data() == nullptr || stride < row_bytes || rows == 0) return false;
  // The last row needs no padding: 3 rows of 60 at stride 64 need 2 * 64 + 60 = 188 bytes. The
  // rows == 0 test above keeps rows - 1 from wrapping.
  return (rows - 1) * stride + row_bytes <= plane.size();
}

}  // namespace

bool ServicePixelBuffer::IsCompleteNV12() const {
  if (format != Format::NV12FullRange) return false;
  if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0) return false;
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  return PlaneHolds(y, y_stride, w, h) && PlaneHolds(uv, uv_stride, w, h / 2);
}
