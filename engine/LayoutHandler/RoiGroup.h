#pragma once

#include "KetrelTypes.h"
#include "LayoutHandler/IdSet.h"
#include "LayoutHandler/InlineVector.h"

// Kind of name tag a group shows: the icon_flags bit numbers of the display-view tag.
using Ketrel_IconType = int;
inline constexpr Ketrel_IconType kIconTypeNormal = 9;
inline constexpr Ketrel_IconType kIconTypeTracked = 10;
inline constexpr Ketrel_IconType kIconTypeSpeaking = 11;

// Rects of people who stand close together, and their bounding box. On a 360-degree panorama
// of width W the box may run past W and then continues at x 0.
struct roi_group {
  // Groups are rebuilt and copied every frame; inline members keep that off the heap.
  static constexpr std::size_t kInlineRects = kFrameListCapacity;

  IdSet ids;
  InlineVector<rect, kInlineRects> rects;  // in the order they were added
  rect bbox{0, 0, 0, 0, -1};

  bool empty() const { return rects.empty(); }

  // Only rects wider and taller than one pixel join a group.
  static bool IsValid(const rect& r) { return r.width > 1.0f && r.height > 1.0f; }
  // Whole-pixel union; a lone valid rect wins over an invalid one unchanged.
  static rect merge_rect(const rect& a, const rect& b);

  rect estimated_bb_add_rect(const rect& r) const;
  // May move r one ring width to the right when the wrapped box is the narrower one.
  rect estimated_bb_add_rect_360(rect& r, int W) const;
  void add_rect(const rect& r);
  void add_rect_360(rect& r, int W);
  // Joins other; across the seam the box further left is moved one ring width right first.
  void merge(const roi_group& other, int W, bool across_seam);
};

// The gap between groups `index` and `index` + 1 of a sorted list, in whole pixels.
struct group_distance {
  int index = 0;
  int distance = 0;
};
