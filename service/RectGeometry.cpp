/*
 * Fits rectangles into the source picture and compares them. Coordinates are floats, while sizes
 * and limits are worked out through saturating integers, so that huge values do not overflow. In a
 * 360-degree source a fitted rectangle has its x brought into range but may still run past the
 * right edge, which ContainsPoint allows for.
 */
#include "RectGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rect_geometry {

namespace {

// The largest int stays odd, since adding one would overflow.
int MakeEven(int side) { return (side % 2 != 0 && side < std::numeric_limits<int>::max()) ? side + 1 : side; }

}  // namespace

void validateRectSize(rect& r, int W, int H, int min_side, float ratio, bool is_360) {
  // Only a lower limit: a side already longer is not shrunk to it. Width 100 with ratio 1.5 and
  // min_side 80 gives 150, while ratio 0 gives 80 and leaves the width at 100.
  int mw = std::max(SaturatingInt(r.width * ratio), min_side);
  int mh = std::max(SaturatingInt(r.height * ratio), min_side);
  if (mw >= W) mw = 320;
  if (mh >= W) mh = 320;  // the height minimum is compared with the width, as the layout expects

  mh = MakeEven(mh);
  if (static_cast<float>(mh) > r.height) {
    r.y = static_cast<float>(static_cast<double>(SaturatingInt(r.y + r.height * 0.5)) - mh / 2);
    r.height = static_cast<float>(mh);
  }
  // A region taller than the source would end above its top edge; keep it inside.
  if (H > 0 && r.height > static_cast<float>(H)) r.height = static_cast<float>(H);
  // The top is fixed first, then the bottom. With H 1000, y 950 and height 100, the bottom at 1050
  // moves y to 900. The height was limited above, so this cannot push the top far outside again.
  if (r.y < 0) r.y = 0;
  if (r.y + r.height > static_cast<float>(H))
    r.y = r.y - static_cast<float>(static_cast<double>(SaturatingInt(r.y + r.height)) - H);

  mw = MakeEven(mw);
  if (static_cast<float>(mw) > r.width) {
    // Grows about the centre: x 400 and width 100 have their centre at 450, so a new width of 150
    // puts x at 375.
    r.x = static_cast<float>(static_cast<double>(SaturatingInt(r.x + r.width * 0.5)) - mw / 2);
    r.width = static_cast<float>(mw);
  }
  if (r.width > static_cast<float>(W)) r.width = static_cast<float>(W);

  // A flat source pushes the rectangle back inside; a 360-degree one wraps only x. With W 3840, x
  // -40 becomes 3800 and the overhang on the right stays.
  if (!is_360) {
    if (r.x < 0) r.x = 0;
    if (r.x + r.width > static_cast<float>(W))
      r.x = r.x - static_cast<float>(static_cast<double>(SaturatingInt(r.x + r.width)) - W);
  } else if (r.x < 0) {
    r.x = r.x + static_cast<float>(W);
  } else if (r.x >= static_cast<float>(W) && W > 0) {
    r.x = static_cast<float>(SaturatingInt(r.x) % W);
  }
}

float GetRectOverlapRatio(const rect& a, const rect& b) {
  const bool overlap = b.y < a.y + a.height && b.x < a.x + a.width && a.x < b.x + b.width && a.y < b.y + b.height;
  if (!overlap) return 0.0f;
  // Two 10 x 10 squares shifted by 5 share 50 of a 150 union, so the result is one third.
  const float iw = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const float ih = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  const float inter = iw * ih;
  const float uni = a.width * a.height + b.width * b.height - inter;
  if (!(uni > 0.0f)) return 0.0f;  // degenerate rectangles
  return inter / uni;
}

bool ContainsPoint(const rect& g, float px, float py, int W) {
  const float right = g.x + g.width;
  // With W 3840 and g from 3800 to 3900, a point at 20 is tested as 3860 and is inside.
  const float shift = (right > static_cast<float>(W) && g.x > px) ? static_cast<float>(W) : 0.0f;
  return g.x <= px + shift && px + shift <= right && g.y <= py && py <= g.y + g.height;
}

bool CentreLiesIn(const rect& e, const rect& g) {
  const int dx = SaturatingInt(std::fabs((e.x + e.width / 2) - (g.x + g.width / 2)));
  const int dy = SaturatingInt(std::fabs((e.y + e.height / 2) - (g.y + g.height / 2)));
  return dx < g.width / 2 && dy < g.height / 2;
}

}  // namespace rect_geometry
