// Geometry helpers that need the panorama: its width and whether it wraps.

#include "LayoutHandler/PanoramaGeometry.h"

#include <climits>
#include <cstdint>
#include <cmath>

#include "SaturatingCast.h"
#include "LayoutHandler/LayoutGeometry.h"

bool PanoramaGeometry::RectIntersected1D(rect a, rect b) const {
  if (IntersectionX(a, b) > 0) return true;
  if (!is_360) return false;
  // Moves the rect that starts further left one panorama width on, to test across the seam. With
  // width 3840, rects at 3800 (100 wide) and 10 (50 wide) meet once the second sits at 3850.
  if (a.x <= b.x) a.x += static_cast<float>(src_w);
  else b.x += static_cast<float>(src_w);
  return IntersectionX(a, b) > 0;
}

bool PanoramaGeometry::RectIntersected2D(rect a, rect b) const {
  if (int64_t{IntersectionX(a, b)} * IntersectionY(a, b) > 0) return true;
  if (!is_360) return false;
  if (a.x <= b.x) a.x += static_cast<float>(src_w);
  else b.x += static_cast<float>(src_w);
  return int64_t{IntersectionX(a, b)} * IntersectionY(a, b) > 0;
}

int PanoramaGeometry::RectDistance1D(rect a, rect b) const {
  if (RectIntersected1D(a, b)) return 0;
  const int d = a.x < b.x ? SaturatingInt(b.x - (a.x + a.width)) : SaturatingInt(a.x - (b.x + b.width));
  if (!is_360) return d;
  if (a.x < b.x) a.x += static_cast<float>(src_w);
  else b.x += static_cast<float>(src_w);
  const rect& left = a.x < b.x ? a : b;
  // This is the gap across the seam. With width 3840, rects at 100 (100 wide) and 3600 (200 wide)
  // are 3400 apart directly but 140 this way, so 140 is returned.
  const int d2 = SaturatingInt(std::fmax(a.x, b.x) - (left.x + left.width));
  return d < d2 ? d : d2;
}

int PanoramaGeometry::AnglePosToX(int angle) const {
  const float W = static_cast<float>(src_w);
  // Larger angles lie further left: at width 3840, angle 0 gives 1920 and 90 gives 960, or 0
  // without wrapping.
  if (is_360) return SaturatingInt(W * (1.0f - static_cast<float>(angle + 180) / 360.0f));
  return SaturatingInt(W * (1.0f - static_cast<float>(angle + 90) / 180.0f));
}

int PanoramaGeometry::AngleRangeToX(int degrees) const {
  const float W = static_cast<float>(src_w);
  return SaturatingInt(static_cast<float>(degrees) * (W / (is_360 ? 360.0f : 180.0f)));
}
