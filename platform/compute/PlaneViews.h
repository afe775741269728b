#pragma once

#include <cstddef>
#include <cstdint>

// Borrowed views of picture planes; the owner keeps the memory alive for the call.

// NV12: a Y plane (width x height bytes) and an interleaved U,V plane (width x height/2 bytes).
struct Nv12View {
  const std::uint8_t* y = nullptr;
  std::size_t yStride = 0;
  const std::uint8_t* uv = nullptr;
  std::size_t uvStride = 0;
  int width = 0;
  int height = 0;
};

struct MutableNv12View {
  std::uint8_t* y = nullptr;
  std::size_t yStride = 0;
  std::uint8_t* uv = nullptr;
  std::size_t uvStride = 0;
  int width = 0;
  int height = 0;
};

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
