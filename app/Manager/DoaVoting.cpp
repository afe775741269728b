/*
 * Judges whether a direction reading belongs to the currently dominant 10-degree region, elected
 * from every ten valid readings.
 */
#include "Manager/DoaVoting.h"

#include <cmath>

namespace {
// Zero stays 0 instead of becoming 360; 90 becomes 270.
int Flipped(int angle, bool flip) { return flip && angle != 0 ? 360 - angle : angle; }
}  // namespace

double DoaVoting::RegionOf(int angle) { return std::round(angle / 10.0); }

DoaVoting::Angle DoaVoting::handle(int angle, bool valid, const Settings& settings) {
  if (!settings.statistics) return {Flipped(angle, settings.flip), valid};
  if (!valid) return {0, false};
  const double region = RegionOf(angle);
  ++statisticsQueue_[region];
  ++speakerStatisticsCount_;
  if (speakerStatisticsCount_ >= 10) {
    std::int64_t highest = 0;
    // Ascending region order: among equal highest counts the last scanned, the higher region, wins.
    for (const auto& [entryRegion, count] : statisticsQueue_) {
      if (count >= highest) {
        highest = count;
        // A winner below the threshold leaves the earlier region in force.
        if (count >= settings.threshold) lastAngleRegion_ = entryRegion;
      }
    }
    statisticsQueue_.clear();
    speakerStatisticsCount_ = 0;
  }
  // The region comes from the unflipped angle, and a tenth reading is already judged against the
  // new vote.
  return {Flipped(angle, settings.flip), region == lastAngleRegion_};
}
