#pragma once

#include <cstddef>
#include <cstdint>

#include "video/PixelBuffer.h"

// What travels beside a frame's memfd: enough for a receiver to map it as a PixelBuffer.
struct FrameDescriptor {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PixelFormat format = PixelFormat::BGRA;
  std::uint64_t stride = 0;
  std::uint64_t sequence = 0;

  static FrameDescriptor Of(const PixelBuffer& buffer);
  // Bytes the described planes need; 0 when the description is not a picture a relay passes:
  // not a valid picture, larger than the largest output size (3840 x 2160), or with rows
  // wider than the pixel row rounded up as PixelBuffer aligns it.
  std::size_t blockSize() const;
  // Whether `memfd` is a frame as a studio sends it: a memfd sealed against resizing, writing
  // and further seals (so no receiver can change or freeze it), large enough for the described
  // planes. Reads only the descriptor's metadata, never the pixels.
  bool fits(int memfd) const;
};
