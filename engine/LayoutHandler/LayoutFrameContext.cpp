/*
 * Steadies rects between frames: HoldOrGlide snaps small moves back to the last shown rect and
 * hands larger ones to BlendTowards, which picks the flat or the seam-aware blend.
 */
#include "LayoutHandler/LayoutFrameContext.h"

#include "LayoutHandler/LayoutGeometry.h"

rect LayoutFrameContext::BlendTowards(const rect& target, const rect& from) const {
  const float w = config.update_weight;
  return geometry.is_360 ? WeightedRect360(target, from, w, geometry.src_w) : WeightedRect(target, from, w);
}

bool LayoutFrameContext::HoldOrGlide(rect& current, const rect& shown, int& tolerance) const {
  if (WithinTolerance(current, shown, static_cast<float>(tolerance))) {
    current = shown;
    if (tolerance < config.stable_tolerance_max) ++tolerance;
    return true;
  }
  // With a weight of 0.2, x shown at 100 and now at 200 moves to 120 on a flat picture.
  current = BlendTowards(current, shown);
  tolerance = config.stable_tolerance_min;
  return false;
}
