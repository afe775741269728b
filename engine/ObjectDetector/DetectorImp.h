#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "KetrelTypes.h"

// A detection back-end of the detector worker.
class DetectorImp {
 public:
  virtual ~DetectorImp() = default;
  virtual bool Init(Ketrel_Detect_Model model, float threshold) = 0;
  // Clears `out` and fills it with rects in the coordinates of `image` (ids -1 unless the
  // back-end says otherwise).
  virtual bool Do(std::vector<rect>& out, cv::Mat image, bool is_360) = 0;
  virtual void SetDetectRects(std::vector<rect>& rects) = 0;
};
