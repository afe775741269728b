#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/videoio.hpp>

#include "SampleSupport.h"

// The first `limit` frames of a clip as packed NV12, forward then back, so that the people move
// on smoothly when the frames are looped; empty when the clip cannot be read.
inline std::vector<std::vector<uint8_t>> LoadClipFrames(const std::string& path, int& width, int& height, int limit) {
  cv::VideoCapture capture(path);
  std::vector<std::vector<uint8_t>> frames;
  if (!capture.isOpened()) return frames;
  width = static_cast<int>(capture.get(cv::CAP_PROP_FRAME_WIDTH));
  height = static_cast<int>(capture.get(cv::CAP_PROP_FRAME_HEIGHT));
  cv::Mat bgr;
  while (static_cast<int>(frames.size()) < limit && capture.read(bgr)) frames.push_back(sample::BgrToNv12(bgr));
  for (int i = static_cast<int>(frames.size()) - 2; i > 0; --i) frames.push_back(frames[static_cast<size_t>(i)]);
  return frames;
}
