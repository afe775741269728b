#pragma once

#include <cstdint>
#include <optional>

// Thins captured frames by the CPU load level: level 1 drops 6 of every 30 frames, level 2
// drops 15 of 30, level 3 and above keep the previous rate, level 0 and below drop none. Levels
// 0 and 3 also switch the service's accumulated detection on and off. Used on the capture queue
// only.
class FrameThinning {
 public:
  struct Decision {
    bool drop = false;
    // Set when the service's accumulated detection must change to this value.
    std::optional<bool> setAccumulateDetection;
  };

  // One captured frame at `qosLevel`, with the service's current accumulated-detection state.
  Decision onFrame(int qosLevel, bool accumulateDetectionOn);

  std::int64_t frameSN() const { return frameSN_; }
  std::int64_t dropFrameNum() const { return dropFrameNum_; }

 private:
  std::int64_t frameSN_ = 0;
  std::int64_t dropFrameNum_ = 0;
};
