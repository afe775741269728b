#include "Manager/FrameThinning.h"

FrameThinning::Decision FrameThinning::onFrame(int qosLevel, bool accumulateDetectionOn) {
  Decision decision;
  if (qosLevel == 2) {
    dropFrameNum_ = 15;
  } else if (qosLevel == 1) {
    dropFrameNum_ = 6;
  } else if (qosLevel >= 3) {
    if (accumulateDetectionOn) decision.setAccumulateDetection = false;
  } else {
    dropFrameNum_ = 0;
    if (!accumulateDetectionOn) decision.setAccumulateDetection = true;
  }
  if (dropFrameNum_ > 0) {
    const std::int64_t step = 30 / dropFrameNum_;
    if (frameSN_ % step == 0) decision.drop = true;
  }
  ++frameSN_;
  return decision;
}
