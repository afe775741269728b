#pragma once

// JPEG frames as a camera sends them, made from fixture pictures for the capture tests and
// benchmarks.

#include <turbojpeg.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include <opencv2/core.hpp>

namespace sample {

// `subsamp` is TJSAMP_420 or TJSAMP_422.
inline std::vector<std::uint8_t> EncodeJpeg(const cv::Mat& bgr, int subsamp, int quality = 85) {
  tjhandle handle = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int failed = tjCompress2(handle, bgr.data, bgr.cols, static_cast<int>(bgr.step), bgr.rows, TJPF_BGR, &out,
                                 &size, subsamp, quality, 0);
  std::vector<std::uint8_t> bytes;
  if (!failed) bytes.assign(out, out + size);
  tjFree(out);
  tjDestroy(handle);
  if (failed) throw std::runtime_error("jpeg encoding failed");
  return bytes;
}

}  // namespace sample
