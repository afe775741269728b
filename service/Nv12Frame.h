#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A view of one NV12 (full-range) frame: a Y plane and an interleaved UV plane of half the
// rows, each with its own bytes per row. The caller keeps the pixels alive.
struct Nv12Frame {
  const std::uint8_t* y = nullptr;
  std::size_t y_stride = 0;
  const std::uint8_t* uv = nullptr;
  std::size_t uv_stride = 0;
  int width = 0;
  int height = 0;

  // A packed frame: Y rows of `width` bytes, then the UV rows.
  static Nv12Frame Packed(const std::uint8_t* data, int width, int height);
  // Positive even size, both planes present, rows at least `width` bytes.
  bool IsUsable() const;
};

// A packed NV12 frame owned by its holder; copying a frame of the held size reuses the storage.
class Nv12Buffer {
 public:
  // Copies `frame` row by row; false (and nothing changed) when the frame is not usable.
  bool CopyFrom(const Nv12Frame& frame);
  Nv12Frame View() const;
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  std::vector<std::uint8_t> bytes_;
  int width_ = 0;
  int height_ = 0;
};
