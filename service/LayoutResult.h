#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "Dictionary.h"
#include "KetrelLayoutTypes.h"
#include "KetrelRoiPair.h"
#include "RoiPairConversion.h"
#include "RoiPairRecord.h"

// One frame's layout: five lists of regions, always in this order (main picture list types 1,
// 2 and 3, then small window list types 1 and 3), each in the engine's order, and the name
// tags their regions show. A list the frame did not compute is empty.
//
// The layout step fills one on its queue and hands it to the main queue whole; the layout
// closure reads it during its call only, since the same result is refilled for a later frame.
// Filling reuses the memory of earlier frames, so a warm frame touches no heap.
class LayoutResult {
 public:
  enum List : int { kMain1, kMain2, kMain3, kSmall1, kSmall3 };
  static constexpr int kListCount = 5;

  std::span<const RoiPairRecord> pairs(List list) const { return lists_[list]; }
  // The region record the application reads: the same in every field as the record read back
  // from its dictionary (isThumbnail false).
  KetrelRoiPair roiPair(const RoiPairRecord& pair) const;
  std::vector<KetrelRoiPair> roiPairs(List list) const;
  // The region dictionaries of a list, for readers that want that form.
  std::vector<Dictionary> dictionaries(List list) const;

  // --- Filling (one thread) ---
  // Empties every list and the tags; keeps the memory.
  void Clear();
  // Appends the engine's pair to `list` (main-picture lists take the name-tag style as type);
  // the last entry of `tags` for its region names it.
  void Add(List list, const roi_pair& pair, const roi_conversion::TagList& tags);

 private:
  struct NameTag {
    int region_id = 0;
    std::string name, company, title;
  };
  int TagIndex(int region_id, const roi_conversion::TagList& tags);

  std::array<std::vector<RoiPairRecord>, kListCount> lists_;
  // Only the first tag_count_ entries belong to this frame; the others keep their strings'
  // memory for the next.
  std::vector<NameTag> tags_;
  std::size_t tag_count_ = 0;
};
