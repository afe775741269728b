#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "video/PixelBuffer.h"

// Decodes camera JPEG frames straight to NV12 full range (JPEG's YCbCr is full range already):
// libjpeg-turbo's raw rows, luma into the frame's Y plane and chroma one strip of rows at a time
// into scratch rows, interleaved into the UV plane while the strip is still in the cache, with
// 4:2:2 (and 4:4:4) chroma halved vertically (and horizontally) by averaging. The planes are
// those of tjDecompressToYUVPlanes with the fast IDCT. One decoder per thread; it allocates only
// when the frame size changes.
class MjpegDecoder {
 public:
  enum class Result { Decoded, Corrupt, WrongSize, Unsupported };

  MjpegDecoder();
  ~MjpegDecoder();
  MjpegDecoder(const MjpegDecoder&) = delete;
  MjpegDecoder& operator=(const MjpegDecoder&) = delete;

  // Reads the picture's size without decoding; false for data that is not a JPEG.
  bool peekSize(std::span<const std::uint8_t> jpeg, int& width, int& height);
  // Decodes into `frame` (NV12, writable). A picture of another size than the frame is
  // WrongSize; a damaged or truncated one (libjpeg warnings count) is Corrupt; grey or odd-sized
  // pictures are Unsupported. On failure the frame's pixels are unspecified.
  Result decode(std::span<const std::uint8_t> jpeg, PixelBuffer& frame);

 private:
  struct Jpeg;
  std::unique_ptr<Jpeg> jpeg_;
  // One strip's chroma rows and the rows below the picture's last (libjpeg writes whole strips).
  std::vector<std::uint8_t> u_;
  std::vector<std::uint8_t> v_;
  std::vector<std::uint8_t> spare_;
};
