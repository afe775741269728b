#pragma once

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "KetrelTypes.h"
#include "SampleSupport.h"

// The sample panorama made by the build, its ground truth, and the detector's view of a frame.
namespace sample {

inline constexpr int kSourceWidth = 4992;
inline constexpr int kSourceHeight = 1248;
inline constexpr int kWorkingWidth = 1760;
inline constexpr int kWorkingHeight = 440;

inline std::string ClipPath() { return std::string(CORVALLE_SAMPLE_DIR) + "/panorama.avi"; }

// Face boxes by frame, in panorama pixels.
inline std::map<int, std::vector<rect>> ReadTruth() {
  return ReadTruth(std::string(CORVALLE_SAMPLE_DIR) + "/panorama_truth.csv");
}

// The 1920 x 1024 BGR image a detect frame holds: scaled to the working size, the first 160
// columns repeated at its right end, the rest zero.
inline cv::Mat WorkingImage(const cv::Mat& panorama) {
  cv::Mat image = cv::Mat::zeros(1024, 1920, CV_8UC3);
  cv::Mat scaled;
  cv::resize(panorama, scaled, cv::Size(kWorkingWidth, kWorkingHeight), 0, 0, cv::INTER_LINEAR);
  scaled.copyTo(image(cv::Rect(0, 0, kWorkingWidth, kWorkingHeight)));
  scaled(cv::Rect(0, 0, 1920 - kWorkingWidth, kWorkingHeight))
      .copyTo(image(cv::Rect(kWorkingWidth, 0, 1920 - kWorkingWidth, kWorkingHeight)));
  return image;
}

inline float Iou(const rect& a, const rect& b) {
  const float w = std::max(0.0f, std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x));
  const float h = std::max(0.0f, std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y));
  const float inter = w * h;
  return inter / (a.width * a.height + b.width * b.height - inter);
}

// Overlap of two panorama boxes, either of which may lie past the seam.
inline float WrappedIou(const rect& a, rect b) {
  float best = 0.0f;
  for (const float shift : {0.0f, static_cast<float>(kSourceWidth), -static_cast<float>(kSourceWidth)}) {
    rect moved = b;
    moved.x += shift;
    best = std::max(best, Iou(a, moved));
  }
  return best;
}

// Every true face is found and every detection is a true face, each by an overlap of at least
// one half.
inline void ExpectFacesMatch(const std::vector<rect>& truth, const std::vector<rect>& faces) {
  for (const rect& t : truth) {
    float best = 0.0f;
    for (const rect& f : faces) best = std::max(best, WrappedIou(t, f));
    EXPECT_GE(best, 0.5f) << "person " << t.id;
  }
  for (const rect& f : faces) {
    float best = 0.0f;
    for (const rect& t : truth) best = std::max(best, WrappedIou(t, f));
    EXPECT_GE(best, 0.5f) << "detection at " << f.x << ", " << f.y << " matches no face";
  }
}

}  // namespace sample
