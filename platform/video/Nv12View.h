#pragma once

#include <cstddef>
#include <cstdint>

// Borrowed views of one NV12 (full-range) picture: a Y plane (width x height bytes) and an
// interleaved U,V plane (width x height/2 bytes), each with its own bytes per row. The owner
// keeps the memory alive for the call. Shared by the compute kernels, the views that feed them
// and the vision service's face detector.
struct Nv12View {
  const std::uint8_t* y = nullptr;
  std::size_t yStride = 0;
  const std::uint8_t* uv = nullptr;
  std::size_t uvStride = 0;
  int width = 0;
  int height = 0;

  // A packed picture: Y rows of `width` bytes, then the UV rows.
  static Nv12View Packed(const std::uint8_t* data, int width, int height);

  // Positive even size, both planes present, rows at least `width` bytes.
  bool isUsable() const;
};

struct MutableNv12View {
  std::uint8_t* y = nullptr;
  std::size_t yStride = 0;
  std::uint8_t* uv = nullptr;
  std::size_t uvStride = 0;
  int width = 0;
  int height = 0;
};
