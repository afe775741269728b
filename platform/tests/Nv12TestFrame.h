#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "compute/Nv12ToBgra.h"
#include "compute/PlaneViews.h"

// An NV12 frame with rows wider than the picture, so stride mistakes show.
struct Frame {
  int width, height;
  std::size_t stride;
  std::vector<std::uint8_t> y, uv;
  Frame(int w, int h) : width(w), height(h), stride(static_cast<std::size_t>(w) + 10), y(stride * h), uv(stride * h / 2) {}
  std::uint8_t& Y(int col, int row) { return y[static_cast<std::size_t>(row) * stride + col]; }
  std::uint8_t& U(int pair, int row) { return uv[static_cast<std::size_t>(row) * stride + 2 * pair]; }
  std::uint8_t& V(int pair, int row) { return uv[static_cast<std::size_t>(row) * stride + 2 * pair + 1]; }
  Nv12View view() const { return {y.data(), stride, uv.data(), stride, width, height}; }
  MutableNv12View mutableView() { return {y.data(), stride, uv.data(), stride, width, height}; }
};

inline Frame UniformFrame(int w, int h, std::uint8_t luma, std::uint8_t u = 128, std::uint8_t v = 128) {
  Frame f(w, h);
  std::fill(f.y.begin(), f.y.end(), luma);
  for (int row = 0; row < h / 2; ++row)
    for (int pair = 0; pair < w / 2; ++pair) f.U(pair, row) = u, f.V(pair, row) = v;
  return f;
}

inline Frame RandomFrame(int w, int h, unsigned seed) {
  Frame f(w, h);
  std::mt19937 rng(seed);
  for (auto& b : f.y) b = static_cast<std::uint8_t>(rng());
  for (auto& b : f.uv) b = static_cast<std::uint8_t>(rng());
  return f;
}

// A frame close to `base` (within +-20 on every byte), so the luma gate lets most pixels blend.
inline Frame NearFrame(const Frame& base, unsigned seed) {
  Frame f = base;
  std::mt19937 rng(seed);
  auto nudge = [&](std::uint8_t& b) { b = static_cast<std::uint8_t>(std::clamp(int(b) + int(rng() % 41) - 20, 0, 255)); };
  for (auto& b : f.y) nudge(b);
  for (auto& b : f.uv) nudge(b);
  return f;
}

// A picture as a camera frame: BGR to NV12 full range (BT.601), chroma averaged per 2 x 2 block.
inline Frame FrameOf(const cv::Mat& bgr) {
  Frame f(bgr.cols & ~1, bgr.rows & ~1);
  cv::Mat ycrcb;
  cv::cvtColor(bgr, ycrcb, cv::COLOR_BGR2YCrCb);
  for (int row = 0; row < f.height; ++row)
    for (int x = 0; x < f.width; ++x) f.Y(x, row) = ycrcb.at<cv::Vec3b>(row, x)[0];
  for (int row = 0; row < f.height / 2; ++row) {
    for (int pair = 0; pair < f.width / 2; ++pair) {
      int cr = 0, cb = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const cv::Vec3b p = ycrcb.at<cv::Vec3b>(2 * row + dy, 2 * pair + dx);
          cr += p[1], cb += p[2];
        }
      f.U(pair, row) = static_cast<std::uint8_t>((cb + 2) / 4);
      f.V(pair, row) = static_cast<std::uint8_t>((cr + 2) / 4);
    }
  }
  return f;
}

// A detailed camera-like picture: the astronaut fixture side by side with itself, 1280 x 512
// (empty when the fixture is missing).
inline const Frame& DetailedFrame() {
  static const Frame frame = [] {
    const cv::Mat astronaut = cv::imread(std::string(CORVALLE_DATA_DIR) + "/fixtures/astronaut.png", cv::IMREAD_COLOR);
    if (astronaut.empty()) return Frame(0, 0);
    cv::Mat wide;
    cv::hconcat(std::vector<cv::Mat>{astronaut, astronaut, astronaut(cv::Rect(0, 0, 256, 512))}, wide);
    return FrameOf(wide);
  }();
  return frame;
}

// The whole frame converted, as the views drew from before they converted only what they read.
inline cv::Mat Converted(const Frame& f) {
  cv::Mat bgra(f.height, f.width, CV_8UC4);
  Frame& frame = const_cast<Frame&>(f);
  for (int row = 0; row < f.height; ++row)
    nv12::ConvertRow(&frame.Y(0, row), &frame.U(0, row / 2), 0, f.width, bgra.ptr<std::uint32_t>(row));
  return bgra;
}
