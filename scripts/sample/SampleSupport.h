#pragma once

// Helpers shared by the tests, benchmarks and the pipeline runner that feed fixture pictures and
// the sample panorama to the engine and the service.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "KetrelTypes.h"

namespace sample {

// Packed NV12 (Y plane, then interleaved U,V; pitch = width) of an even-sized BGR picture.
inline void BgrToNv12(const cv::Mat& bgr, std::vector<uint8_t>& nv12) {
  cv::Mat i420;
  cv::cvtColor(bgr, i420, cv::COLOR_BGR2YUV_I420);
  const size_t luma = static_cast<size_t>(bgr.cols) * bgr.rows;
  nv12.resize(luma * 3 / 2);
  std::copy_n(i420.data, luma, nv12.data());
  const uint8_t* u = i420.data + luma;
  const uint8_t* v = u + luma / 4;
  uint8_t* uv = nv12.data() + luma;
  for (size_t i = 0; i < luma / 4; ++i) {
    uv[2 * i] = u[i];
    uv[2 * i + 1] = v[i];
  }
}

inline std::vector<uint8_t> BgrToNv12(const cv::Mat& bgr) {
  std::vector<uint8_t> nv12;
  BgrToNv12(bgr, nv12);
  return nv12;
}

// Face boxes by frame index from a ground-truth file (header, then frame,person,x,y,width,height).
inline std::map<int, std::vector<rect>> ReadTruth(const std::string& path) {
  std::map<int, std::vector<rect>> truth;
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int frame = 0;
    char comma = 0;
    rect r;
    fields >> frame >> comma >> r.id >> comma >> r.x >> comma >> r.y >> comma >> r.width >> comma >> r.height;
    if (fields) truth[frame].push_back(r);
  }
  return truth;
}

// Whether the centre of `face` lies in `region`, either side of the seam of a panorama `width` wide.
inline bool CentreInRegion(const rect& region, const rect& face, float width) {
  const float cy = face.y + face.height / 2;
  if (cy < region.y || cy > region.y + region.height) return false;
  for (const float shift : {0.0f, width, -width}) {
    const float cx = face.x + face.width / 2 + shift;
    if (cx >= region.x && cx <= region.x + region.width) return true;
  }
  return false;
}

}  // namespace sample
