#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "SampleSupport.h"

// Packed NV12 frames (Y plane, then interleaved UV, pitch = width) made from the fixture photos.
struct Nv12Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> data;

  uint8_t* y() { return data.data(); }
  uint8_t* uv() { return data.data() + static_cast<size_t>(width) * height; }
  cv::Mat y_mat() { return cv::Mat(height, width, CV_8UC1, y()); }
  cv::Mat uv_mat() { return cv::Mat(height / 2, width / 2, CV_8UC2, uv()); }
};

inline Nv12Image Nv12FromBgr(const cv::Mat& bgr) { return {bgr.cols, bgr.rows, sample::BgrToNv12(bgr)}; }

// The named fixture stretched to width x height.
inline Nv12Image Nv12Fixture(int width, int height, const std::string& name = "astronaut.png") {
  const cv::Mat photo = cv::imread(std::string(CORVALLE_DATA_DIR) + "/fixtures/" + name, cv::IMREAD_COLOR);
  if (photo.empty()) return {};
  cv::Mat stretched;
  cv::resize(photo, stretched, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
  return Nv12FromBgr(stretched);
}

// Noise exercises every lane and tail of the scaler's loops.
inline Nv12Image Nv12Noise(int width, int height, uint64_t seed = 1) {
  Nv12Image image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3 / 2)};
  cv::RNG rng(seed);
  cv::Mat all(1, static_cast<int>(image.data.size()), CV_8UC1, image.data.data());
  rng.fill(all, cv::RNG::UNIFORM, 0, 256);
  return image;
}
