#pragma once

#include <cstdint>
#include <vector>

#include "Utilities/NV12Scaler.h"

// Brings a packed NV12 frame to a working size and writes its BGR and gray (luma) planes in one
// pass over blocks of a few rows, so that the scaled rows are converted while they are still in
// cache and no working-size NV12 image exists in between. The planes hold exactly what
// NV12Scaler's two planes put through OpenCV's NV12 to BGR conversion would give.
//
// A plane wider than the working width is filled out row by row with the row's start repeated
// (the panorama's seam strip). Geometry is set by Prepare; Convert then allocates nothing.
// One instance serves one thread at a time; two instances may fill disjoint rows of the same
// planes at once.
class Nv12BgrConverter {
 public:
  // Even rows per block: the UV row under each pair of luma rows is made once per block.
  static constexpr int kBlockRows = 16;

  // Sizes even, at least 2 x 2, and a source of at least 4 x 4 when it is scaled; plane_width at
  // least the working width.
  // False, and Convert refuses, otherwise or when memory cannot be had.
  bool Prepare(int src_width, int src_height, int working_width, int working_height, int plane_width);

  // Working rows [first_row, end_row) of the planes (BGR: 3 bytes a pixel); both bounds even.
  // The source is pitch = width, Y then UV; each call may read another frame. False, with
  // nothing written, for a bad row range, a null pointer, a pitch below the plane width, or
  // before a successful Prepare. A call costs the source rows above its first row that it reads
  // (two per plane) once more, so callers hand out rows in blocks.
  bool Convert(const uint8_t* nv12, uint8_t* bgr, int bgr_pitch, uint8_t* gray, int gray_pitch, int first_row,
               int end_row);

  int working_width() const { return working_width_; }
  int working_height() const { return working_height_; }

 private:
  void ConvertBlock(const uint8_t* nv12, uint8_t* bgr, int bgr_pitch, uint8_t* gray, int gray_pitch, int first_row,
                    int rows);

  int src_width_ = 0;
  int src_height_ = 0;
  int working_width_ = 0;
  int working_height_ = 0;
  int plane_width_ = 0;
  bool scaled_ = false;
  bool ready_ = false;
  NV12Scaler y_scaler_;
  NV12Scaler uv_scaler_;
  std::vector<uint8_t> uv_block_;  // kBlockRows / 2 scaled UV rows
};
