/*
 * Keeps a group's member list, ids and bounding box in step as rects are added or whole groups are
 * joined. All boxes come from merge_rect; the ring variants try the union both directly and with
 * one side moved a full turn, and keep the narrower. Members are stored with the coordinates they
 * came with, so only the box may reach past the ring width.
 */
#include "LayoutHandler/RoiGroup.h"
#include "SaturatingCast.h"

#include <algorithm>

namespace {

rect WrapX(rect r, int W) {
  if (W > 0 && SaturatingInt(r.x) >= W) r.x = static_cast<float>(SaturatingInt(r.x) % W);
  return r;
}

}  // namespace

rect roi_group::merge_rect(const rect& a, const rect& b) {
  const bool a_valid = IsValid(a), b_valid = IsValid(b);
  if (a_valid && !b_valid) return a;
  if (b_valid && !a_valid) return b;
  const int left = std::max(0, std::min(SaturatingInt(a.x), SaturatingInt(b.x)));
  const int top = std::max(0, std::min(SaturatingInt(a.y), SaturatingInt(b.y)));
  const int right = std::max(SaturatingInt(a.x + a.width), SaturatingInt(b.x + b.width));
  const int bottom = std::max(SaturatingInt(a.y + a.height), SaturatingInt(b.y + b.height));
  return rect{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left),
              static_cast<float>(bottom - top), -1};
}

rect roi_group::estimated_bb_add_rect(const rect& r) const {
  if (empty()) return IsValid(r) ? r : rect{0, 0, 0, 0, -1};
  return merge_rect(bbox, r);
}

// With W 3840, a box at 3700 of width 100 and a rect at 20 of width 80, the direct union is 3780
// wide. Moving the rect to 3860 gives 240, which wins. Whichever of the two is further left is
// moved, and r keeps its shift even if the direct box is returned.
rect roi_group::estimated_bb_add_rect_360(rect& r, int W) const {
  if (empty()) return estimated_bb_add_rect(r);
  rect direct = WrapX(merge_rect(bbox, r), W);
  rect shifted_box = bbox;
  if (r.x > bbox.x) shifted_box.x = bbox.x + static_cast<float>(W);
  else r.x = r.x + static_cast<float>(W);
  const rect wrapped = WrapX(merge_rect(shifted_box, r), W);
  // When neither way fits into one turn, the box is capped at the full ring.
  if (SaturatingInt(direct.width) > W && SaturatingInt(wrapped.width) > W) {
    direct.width = static_cast<float>(W);
    return direct;
  }
  return wrapped.width <= direct.width ? wrapped : direct;
}

void roi_group::add_rect(const rect& r) {
  if (!IsValid(r)) return;
  const rect box = estimated_bb_add_rect(r);
  rects.push_back(r);
  bbox = box;
  ids.insert(r.id);
}

void roi_group::add_rect_360(rect& r, int W) {
  if (!IsValid(r)) return;
  const rect member = r;  // stored as given, before the estimate may shift r
  const rect box = estimated_bb_add_rect_360(r, W);
  rects.push_back(member);
  bbox = box;
  ids.insert(member.id);
}

void roi_group::merge(const roi_group& other, int W, bool across_seam) {
  if (empty()) {
    *this = other;
    return;
  }
  if (other.empty()) return;
  rects.append(other.rects.begin(), other.rects.end());
  // Only these copies are shifted; the member rects appended above keep their own positions.
  rect a = bbox, b = other.bbox;
  if (across_seam) {
    if (a.x > b.x) b.x += static_cast<float>(W);
    else a.x += static_cast<float>(W);
  }
  bbox = merge_rect(a, b);
  ids.insert(other.ids.begin(), other.ids.end());
}
