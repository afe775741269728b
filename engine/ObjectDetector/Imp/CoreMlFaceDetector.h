#pragma once

#include <mutex>
#include <vector>

#include "ObjectDetector/DetectorImp.h"

// Back-end for hosts that run their own face detector: returns the rects last handed in.
class CoreMlFaceDetector : public DetectorImp {
 public:
  bool Init(Ketrel_Detect_Model model, float threshold) override;
  bool Do(std::vector<rect>& out, cv::Mat image, bool is_360) override;
  void SetDetectRects(std::vector<rect>& rects) override;

 private:
  std::mutex mutex_;
  std::vector<rect> rects_;
};
