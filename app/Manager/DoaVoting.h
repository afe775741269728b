#pragma once

#include <cstdint>
#include <map>

// Turns direction-of-arrival readings into the service's setAngle calls: optional flipping
// (360 - angle, 0 stays 0) and a vote over ten readings of 10-degree regions (angle / 10, halves
// away from zero, so 355..359 is region 36). With voting, a reading is enabled only when its
// region is the one last elected by at least `threshold` votes; ties go to the higher region.
// Not thread-safe: one direction source feeds it at a time.
class DoaVoting {
 public:
  struct Settings {
    bool flip = false;        // enableFlipDoa
    bool statistics = false;  // enableStatisticsDoa
    std::int64_t threshold = 0;
  };
  struct Angle {
    int angle = 0;
    bool enable = false;
    bool operator==(const Angle&) const = default;
  };

  Angle handle(int angle, bool valid, const Settings& settings);

  double lastAngleRegion() const { return lastAngleRegion_; }
  std::int64_t speakerStatisticsCount() const { return speakerStatisticsCount_; }

  static double RegionOf(int angle);

 private:
  std::map<double, std::int64_t> statisticsQueue_;
  std::int64_t speakerStatisticsCount_ = 0;
  double lastAngleRegion_ = 0;
};
