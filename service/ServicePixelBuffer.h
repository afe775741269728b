#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// One camera frame as the application hands it to the facade: its pixel format, size and two
// planes, each with its own bytes per row. The caller keeps the pixels alive for the call.
struct ServicePixelBuffer {
  enum class Format { NV12FullRange, BGRA };

  Format format = Format::NV12FullRange;
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> y;  // BGRA: the one plane
  std::size_t y_stride = 0;
  std::span<const std::uint8_t> uv;
  std::size_t uv_stride = 0;

  // Packed NV12: Y rows of `width` bytes, then the interleaved UV rows.
  static ServicePixelBuffer PackedNV12(std::span<const std::uint8_t> data, int width, int height);

  // NV12 of a positive even size whose planes hold every row at their strides.
  bool IsCompleteNV12() const;
};
