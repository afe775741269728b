/*
 * Computes how far a source must shrink to fit the working frame.
 */
#include "ObjectDetector/Decoding/WorkingFrame.h"

namespace ketrel::decoding {

double WorkingDivisor(double width, double height, bool is_360) {
  if (!(width > 0.0) || !(height > 0.0)) return 1.0;
  const double limit = is_360 ? kWorkingWidth360 : kWorkingWidthFlat;
  if (height <= kWorkingHeightLimit && width <= limit) return 1.0;
  // Comparing aspect ratios finds the limiting side. A 3520-wide 360-degree source gives 3520 /
  // 1920 x 12 / 11 = 2, the same as 3520 / 1760.
  if (width / height > limit / kWorkingHeightLimit) {
    const double divisor = width / kWorkingWidthFlat;
    return is_360 ? divisor * kThreeSixtyFactor : divisor;
  }
  return height / kWorkingHeightLimit;
}

}  // namespace ketrel::decoding
