/*
 * Converts an NV12 frame into a BGR plane and a gray plane, resizing it first when the working
 * size differs from the source size. Prepare checks the sizes and sets up the scalers, and Convert
 * refuses to run until it has succeeded. Convert works in blocks of rows: luma is written into the
 * gray plane, which then serves as input for the colour conversion of the same block. Planes wider
 * than the working width are filled by repeating the start of each row.
 */
#include "Utilities/Nv12BgrConverter.h"

#include <algorithm>
#include <cstring>

#include <opencv2/imgproc/hal/hal.hpp>

namespace {

// Fills a row out to `plane` elements by repeating its first `row` ones.
void RepeatRowStart(uint8_t* out, int row, int plane) {
  // With row 4 and plane 10 this copies 4 bytes to offset 4 and 2 bytes to offset 8. Source and
  // target never overlap, but row must be positive for the loop to advance.
  for (int x = row; x < plane; x += row) std::memcpy(out + x, out, static_cast<size_t>(std::min(row, plane - x)));
}

}  // namespace

bool Nv12BgrConverter::Prepare(int src_width, int src_height, int working_width, int working_height,
                               int plane_width) {
  // Cleared first, so a failed Prepare also disables the setup from an earlier successful one.
  ready_ = false;
  const bool even = src_width % 2 == 0 && src_height % 2 == 0 && working_width % 2 == 0 && working_height % 2 == 0;
  const bool scaled = working_width != src_width || working_height != src_height;
  // Scaling needs at least two chroma samples on each axis, hence 4 luma; a plain copy manages
  // with one.
  const int min_source = scaled ? 4 : 2;
  if (!even || src_width < min_source || src_height < min_source || working_width < 2 || working_height < 2 ||
      plane_width < working_width)
    return false;
  scaled_ = scaled;
  if (scaled_) {
    // The streamed passes keep only a two-row window of the intermediate; the tables are built
    // here once for the job.
    if (!y_scaler_.allocate(2, working_width, working_height) ||
        !uv_scaler_.allocate(2, working_width, working_height) ||
        !y_scaler_.start_y(src_width, src_height, src_width, working_width, working_height) ||
        !uv_scaler_.start_uv(src_width, src_height, src_width, working_width, working_height))
      return false;
    // Holds the scaled chroma of one block: one row of U,V pairs for every two luma rows.
    uv_block_.assign(static_cast<size_t>(working_width) * (kBlockRows / 2), 0);
  } else {
    y_scaler_.deallocate();
    uv_scaler_.deallocate();
    uv_block_.clear();
  }
  src_width_ = src_width;
  src_height_ = src_height;
  working_width_ = working_width;
  working_height_ = working_height;
  plane_width_ = plane_width;
  ready_ = true;
  return true;
}

bool Nv12BgrConverter::Convert(const uint8_t* nv12, uint8_t* bgr, int bgr_pitch, uint8_t* gray, int gray_pitch,
                               int first_row, int end_row) {
  // Rows must start and end on even numbers because two luma rows share one chroma row. An empty
  // range is accepted and writes nothing.
  if (!ready_ || nv12 == nullptr || bgr == nullptr || gray == nullptr || bgr_pitch < 3 * plane_width_ ||
      gray_pitch < plane_width_ || first_row < 0 || end_row > working_height_ || first_row > end_row ||
      first_row % 2 != 0 || end_row % 2 != 0)
    return false;
  // The source may be another frame in the same buffer.
  y_scaler_.restart_stream();
  uv_scaler_.restart_stream();
  for (int row = first_row; row < end_row; row += kBlockRows)
    ConvertBlock(nv12, bgr, bgr_pitch, gray, gray_pitch, row, std::min(kBlockRows, end_row - row));
  return true;
}

void Nv12BgrConverter::ConvertBlock(const uint8_t* nv12, uint8_t* bgr, int bgr_pitch, uint8_t* gray, int gray_pitch,
                                    int first_row, int rows) {
  const size_t src_w = static_cast<size_t>(src_width_);
  // The source is tightly packed: its pitch equals its width and chroma directly follows the last
  // luma row.
  const uint8_t* src_uv = nv12 + src_w * static_cast<size_t>(src_height_);
  uint8_t* gray_rows = gray + static_cast<size_t>(first_row) * gray_pitch;
  const uint8_t* uv_rows = nullptr;
  size_t uv_step = 0;
  if (scaled_) {
    // Luma goes straight to its final place in the gray plane, which the conversion then reads.
    for (int r = 0; r < rows; ++r) y_scaler_.y_row(nv12, first_row + r, gray_rows + static_cast<size_t>(r) * gray_pitch);
    for (int r = 0; r < rows / 2; ++r)
      uv_scaler_.uv_row(src_uv, first_row / 2 + r, uv_block_.data() + static_cast<size_t>(r) * working_width_);
    uv_rows = uv_block_.data();
    uv_step = static_cast<size_t>(working_width_);
  } else {
    for (int r = 0; r < rows; ++r)
      std::memcpy(gray_rows + static_cast<size_t>(r) * gray_pitch, nv12 + (static_cast<size_t>(first_row) + r) * src_w,
                  static_cast<size_t>(working_width_));
    // Without scaling the chroma is read in place from the source, so only luma is copied. Luma
    // row 32 pairs with chroma row 16.
    uv_rows = src_uv + static_cast<size_t>(first_row / 2) * src_w;
    uv_step = src_w;
  }
  uint8_t* bgr_rows = bgr + static_cast<size_t>(first_row) * bgr_pitch;
  // The final arguments ask for three channels, blue first, with U before V in each chroma pair.
  cv::hal::cvtTwoPlaneYUVtoBGR(gray_rows, static_cast<size_t>(gray_pitch), uv_rows, uv_step, bgr_rows,
                               static_cast<size_t>(bgr_pitch), working_width_, rows, 3, false, 0);
  if (plane_width_ == working_width_) return;
  for (int r = 0; r < rows; ++r) {
    // Must follow the conversion, since it repeats finished pixels; the BGR widths are in bytes,
    // three per pixel.
    RepeatRowStart(bgr_rows + static_cast<size_t>(r) * bgr_pitch, 3 * working_width_, 3 * plane_width_);
    RepeatRowStart(gray_rows + static_cast<size_t>(r) * gray_pitch, working_width_, plane_width_);
  }
}
