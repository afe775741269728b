#pragma once

namespace ketrel::decoding {

// The engine detector's working frame: a source wider than 1760 (360-degree) or 1920 (flat)
// columns or taller than 1024 rows is scaled down, in proportion, until it fits.
inline constexpr int kWorkingWidthFlat = 1920;
inline constexpr int kWorkingWidth360 = 1760;
inline constexpr int kWorkingHeightLimit = 1024;
// 1920 / 1760: the extra divisor of a width-limited 360-degree source.
inline constexpr double kThreeSixtyFactor = 12.0 / 11.0;

// Source pixels per working-frame pixel (1 when the source fits as it is). For a source whose
// width is the limiting side this is width / 1920, times 12/11 for a 360-degree source.
// Non-positive sizes give 1.
double WorkingDivisor(double width, double height, bool is_360);

}  // namespace ketrel::decoding
