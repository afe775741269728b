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
  // Bytes the described planes need; 0 when the description is not a valid picture.
  std::size_t blockSize() const;
  // Whether `memfd` is a memfd with its size sealed, large enough for the described planes.
  // Reads only the descriptor's metadata, never the pixels.
  bool fits(int memfd) const;
};
