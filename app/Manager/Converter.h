#pragma once

#include <opencv2/core.hpp>

#include "video/PixelBuffer.h"

// Pictures into NV12 pixel buffers of the full range the buffers are marked with (BT.601 full
// range, as the capture's JPEG frames and the effects pass read them): Y = 0.299 R + 0.587 G +
// 0.114 B, Cb = 128 - 0.168736 R - 0.331264 G + 0.5 B, Cr = 128 + 0.5 R - 0.418688 G - 0.081312 B,
// rounded and held to 0..255, in double arithmetic so that every grey gives chroma 128 exactly;
// the chroma of each 2 x 2 block comes from its top-left pixel. White is Y 255, black Y 0.
class Converter {
 public:
  // `rgba`: 8-bit, four channels, red first, alpha premultiplied. Converts the part that fits
  // both the picture and the buffer; never writes past the buffer. False (nothing written) for a
  // buffer that is not writable NV12 or a picture that is not 8-bit RGBA.
  static bool pixelBufferToImage(PixelBuffer& buffer, const cv::Mat& rgba);
  // The same for an 8-bit three-channel picture in OpenCV's BGR order (a decoded video frame).
  static bool pixelBufferFromBgr(PixelBuffer& buffer, const cv::Mat& bgr);

  // A decoded picture (1, 3 or 4 channels in OpenCV's BGR order, as imread gives it) as
  // premultiplied RGBA.
  static cv::Mat RenderRGBA(const cv::Mat& decoded);
};
