#pragma once

#include <cstddef>
#include <cstdint>

#include "video/Nv12View.h"

// Borrowed views of picture planes; the owner keeps the memory alive for the call. The NV12
// views live beside the pixel buffers, as the vision service uses them too.

// 4 bytes per pixel in B, G, R, A order.
struct BgraView {
  std::uint8_t* data = nullptr;
  std::size_t stride = 0;
  int width = 0;
  int height = 0;
};

struct ConstBgraView {
  const std::uint8_t* data = nullptr;
  std::size_t stride = 0;
  int width = 0;
  int height = 0;
};
