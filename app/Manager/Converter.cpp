#include "Manager/Converter.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

namespace {
std::uint8_t Clamped(double value) {
  if (!(value > 0)) return 0;
  if (value >= 255) return 255;
  return static_cast<std::uint8_t>(value);  // truncates toward zero
}
}  // namespace

bool Converter::pixelBufferToImage(PixelBuffer& buffer, const cv::Mat& rgba) {
  if (buffer.format() != PixelFormat::NV12FullRange || buffer.isReadOnly()) return false;
  if (rgba.type() != CV_8UC4) return false;
  const int width = std::min(buffer.width(), rgba.cols);
  const int height = std::min(buffer.height(), rgba.rows);
  const std::size_t stride = buffer.stride();
  std::uint8_t* y = buffer.mutablePlane(0).data();
  std::uint8_t* uv = buffer.mutablePlane(1).data();
  buffer.lock();
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* px = rgba.ptr<std::uint8_t>(row);
    std::uint8_t* out = y + static_cast<std::size_t>(row) * stride;
    for (int col = 0; col < width; ++col, px += 4) {
      out[col] = Clamped(0.257 * px[0] + 0.504 * px[1] + 0.098 * px[2] + 16);
    }
  }
  for (int row = 0; row < height; row += 2) {
    const std::uint8_t* px = rgba.ptr<std::uint8_t>(row);
    std::uint8_t* out = uv + static_cast<std::size_t>(row / 2) * stride;
    for (int col = 0; col < width; col += 2) {
      const std::uint8_t* p = px + 4 * col;
      const double r = p[0], g = p[1], b = p[2];
      out[col] = Clamped(-0.148 * r - 0.291 * g + 0.439 * b + 128);
      // An odd width's last column has no pair in the plane's row.
      if (col + 1 < buffer.width()) out[col + 1] = Clamped(0.439 * r - 0.368 * g - 0.071 * b + 128);
    }
  }
  buffer.unlock();
  return true;
}

cv::Mat Converter::RenderRGBA(const cv::Mat& decoded) {
  cv::Mat eight;
  if (decoded.depth() != CV_8U) {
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
          for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>((px[c] * a + 127) / 255);
        }
      }
      break;
    default: return {};
  }
  return rgba;
}
