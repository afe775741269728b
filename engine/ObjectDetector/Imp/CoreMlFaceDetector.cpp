/*
 * Hands the rects stored by SetDetectRects to the next Do and empties the store under the same
 * lock, so a Do without a new hand-in succeeds with no rects.
 */
#include "ObjectDetector/Imp/CoreMlFaceDetector.h"

#include "ObjectDetector/DetectorLog.h"

bool CoreMlFaceDetector::Init(Ketrel_Detect_Model /*model*/, float /*threshold*/) { return true; }

bool CoreMlFaceDetector::Do(std::vector<rect>& out, cv::Mat /*image*/, bool /*is_360*/) {
  out.clear();
  {
    std::lock_guard lock(mutex_);
    out.insert(out.end(), rects_.begin(), rects_.end());
    rects_.clear();
  }
  DETECTOR_LOG(VERBOSE, "output size: %d\n", static_cast<int>(out.size()));
  return true;
}

void CoreMlFaceDetector::SetDetectRects(std::vector<rect>& rects) {
  std::lock_guard lock(mutex_);
  rects_ = rects;
}
