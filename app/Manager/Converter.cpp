/*
 * Writes 8-bit pictures into NV12 buffers and turns decoded pictures into premultiplied RGBA. Both
 * buffer writers share one routine and differ only in pixel size and in where red and blue sit.
 * RenderRGBA's result has the layout pixelBufferToImage requires.
 */
#include "Manager/Converter.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

namespace {

std::uint8_t Clamped(double value) {
  // The negated test also sends NaN to 0, so the cast below only sees values between 0 and 255.
  if (!(value > 0)) return 0;
  if (value >= 255) return 255;
  return static_cast<std::uint8_t>(value + 0.5);
}

// `picture`: 8-bit, `channels` per pixel, red at `red` and blue at `blue`.
bool Fill(PixelBuffer& buffer, const cv::Mat& picture, int type, int channels, int red, int blue) {
  if (buffer.format() != PixelFormat::NV12FullRange || buffer.isReadOnly()) return false;
  if (picture.type() != type) return false;
  // Only the overlap, anchored at the top left, is written; buffer pixels beyond a smaller picture
  // keep their old contents.
  const int width = std::min(buffer.width(), picture.cols);
  const int height = std::min(buffer.height(), picture.rows);
  const std::size_t stride = buffer.stride();
  std::uint8_t* y = buffer.mutablePlane(0).data();
  std::uint8_t* uv = buffer.mutablePlane(1).data();
  buffer.lock();
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* px = picture.ptr<std::uint8_t>(row);
    std::uint8_t* out = y + static_cast<std::size_t>(row) * stride;
    for (int col = 0; col < width; ++col, px += channels) {
      out[col] = Clamped(0.299 * px[red] + 0.587 * px[1] + 0.114 * px[blue]);
    }
  }
  for (int row = 0; row < height; row += 2) {
    const std::uint8_t* px = picture.ptr<std::uint8_t>(row);
    // Chroma has half the rows but two bytes per pair, so the byte offset equals the even column:
    // row 4, column 6 fills bytes 6 and 7 of chroma row 2.
    std::uint8_t* out = uv + static_cast<std::size_t>(row / 2) * stride;
    for (int col = 0; col < width; col += 2) {
      const std::uint8_t* p = px + channels * col;
      const double r = p[red], g = p[1], b = p[blue];
      out[col] = Clamped(128 - 0.168736 * r - 0.331264 * g + 0.5 * b);
      // An odd width's last column has no pair in the plane's row.
      if (col + 1 < buffer.width()) out[col + 1] = Clamped(128 + 0.5 * r - 0.418688 * g - 0.081312 * b);
    }
  }
  buffer.unlock();
  return true;
}

}  // namespace

bool Converter::pixelBufferToImage(PixelBuffer& buffer, const cv::Mat& rgba) {
  return Fill(buffer, rgba, CV_8UC4, 4, 0, 2);
}

bool Converter::pixelBufferFromBgr(PixelBuffer& buffer, const cv::Mat& bgr) {
  return Fill(buffer, bgr, CV_8UC3, 3, 2, 0);
}

cv::Mat Converter::RenderRGBA(const cv::Mat& decoded) {
  cv::Mat eight;
  if (decoded.depth() != CV_8U) {
    // Maps the 16-bit range exactly onto 8 bits: 65535 / 257 = 255.
    const double scale = decoded.depth() == CV_16U ? 1.0 / 257.0 : 1.0;
    decoded.convertTo(eight, CV_8U, scale);
  } else {
    eight = decoded;
  }
  cv::Mat rgba;
  switch (eight.channels()) {
    case 1: cv::cvtColor(eight, rgba, cv::COLOR_GRAY2RGBA); break;
    case 3: cv::cvtColor(eight, rgba, cv::COLOR_BGR2RGBA); break;
    case 4:
      cv::cvtColor(eight, rgba, cv::COLOR_BGRA2RGBA);
      for (int row = 0; row < rgba.rows; ++row) {
        auto* px = rgba.ptr<std::uint8_t>(row);
        for (int col = 0; col < rgba.cols; ++col, px += 4) {
          const int a = px[3];
          // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100, and alpha 255
          // leaves colours unchanged.
          for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>((px[c] * a + 127) / 255);
        }
      }
      break;
    default: return {};
  }
  return rgba;
}
