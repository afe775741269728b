#pragma once

#include <opencv2/core.hpp>

#include "video/PixelBuffer.h"

// Still pictures into NV12 pixel buffers, with the BT.601 studio-range coefficients
// (Y = 0.257 R + 0.504 G + 0.098 B + 16, chroma from each 2 x 2 block's top-left pixel), in
// double arithmetic so that every grey gives chroma 128 exactly. Values are truncated toward
// zero and held to 0..255.
class Converter {
 public:
  // `rgba`: 8-bit, four channels, red first, alpha premultiplied. Converts the part that fits
  // both the picture and the buffer; never writes past the buffer. False (nothing written) for a
  // buffer that is not writable NV12 or a picture that is not 8-bit RGBA.
  static bool pixelBufferToImage(PixelBuffer& buffer, const cv::Mat& rgba);

  // A decoded picture (1, 3 or 4 channels in OpenCV's BGR order, as imread gives it) as
  // premultiplied RGBA.
  static cv::Mat RenderRGBA(const cv::Mat& decoded);
};
