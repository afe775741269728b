#pragma once

#include <cstdint>
#include <vector>

#include "video/Nv12View.h"

// A packed NV12 frame owned by its holder; copying a frame of the held size reuses the storage.
class Nv12Buffer {
 public:
  // Copies `frame` row by row; false (and nothing changed) when the frame is not usable.
  bool CopyFrom(const Nv12View& frame);
  Nv12View View() const;
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  std::vector<std::uint8_t> bytes_;
  int width_ = 0;
  int height_ = 0;
};
