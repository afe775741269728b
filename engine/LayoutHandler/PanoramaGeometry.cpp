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
  const int d2 = SaturatingInt(std::fmax(a.x, b.x) - (left.x + left.width));
  return d < d2 ? d : d2;
}

bool PanoramaGeometry::CheckVoiceAndRectIntersected(const int2& range, const rect& r) const {
  const int a = range.x, b = range.y;
  const int c0 = SaturatingInt(r.x);
  const int c1 = SaturatingInt(r.x + r.width - 1.0f);
  const int W = src_w;
  if (is_360) {
    if (a < 0) {
      const int p = W + a;
      if ((c0 < p && p - 1 <= c1) || (W > c1 && p - 1 <= c1) || (W > c0 && (W - 1 <= c1 || p - 1 <= c0))) return true;
    }
    if (b >= W) {
      const int q = b - W;
      if ((c0 <= 0 && c1 >= 0) || (q >= c0 && (c0 >= 0 || q <= c1)) || (c1 >= 0 && q >= c1)) return true;
    }
  }
  return (c0 <= a && a <= c1) || (b >= c0 && (a <= c0 || b <= c1)) || (a <= c1 && b >= c1);
}

int PanoramaGeometry::AnglePosToX(int angle) const {
  const float W = static_cast<float>(src_w);
  if (is_360) return SaturatingInt(W * (1.0f - static_cast<float>(angle + 180) / 360.0f));
  return SaturatingInt(W * (1.0f - static_cast<float>(angle + 90) / 180.0f));
}

int PanoramaGeometry::AngleRangeToX(int degrees) const {
  const float W = static_cast<float>(src_w);
  return SaturatingInt(static_cast<float>(degrees) * (W / (is_360 ? 360.0f : 180.0f)));
}
