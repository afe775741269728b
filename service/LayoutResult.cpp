/*
 * Stores one frame's regions as small records and expands them into full KetrelRoiPair objects or
 * dictionaries on request. Add converts the engine's pair and stores an index into a shared tag
 * table, which roiPair later uses to find the texts. Clear must run before a frame is filled,
 * because it resets both the lists and the number of valid tags.
 */
#include "LayoutResult.h"

KetrelRoiPair LayoutResult::roiPair(const RoiPairRecord& pair) const {
  // The bound is tag_count_, not tags_.size(): entries past it still hold texts of an earlier
  // frame. An index of -1 gives a region without texts.
  if (pair.tag < 0 || static_cast<std::size_t>(pair.tag) >= tag_count_) return roi_conversion::ToRoiPair(pair, nullptr);
  const NameTag& tag = tags_[static_cast<std::size_t>(pair.tag)];
  const roi_conversion::NameTagText text{tag.name, tag.company, tag.title};
  return roi_conversion::ToRoiPair(pair, &text);
}

std::vector<KetrelRoiPair> LayoutResult::roiPairs(List list) const {
  std::vector<KetrelRoiPair> out;
  out.reserve(lists_[list].size());
  for (const RoiPairRecord& pair : lists_[list]) out.push_back(roiPair(pair));
  return out;
}

std::vector<Dictionary> LayoutResult::dictionaries(List list) const {
  std::vector<Dictionary> out;
  out.reserve(lists_[list].size());
  for (const RoiPairRecord& pair : lists_[list]) out.push_back(roiPair(pair).dictionary());
  return out;
}

void LayoutResult::Clear() {
  for (auto& list : lists_) list.clear();
  tag_count_ = 0;
}

void LayoutResult::Add(List list, const roi_pair& pair, const roi_conversion::TagList& tags) {
  // The enumeration order matters here: kMain1 to kMain3 are 0 to 2 and give true, kSmall1 and
  // kSmall3 give false.
  RoiPairRecord record = roi_conversion::Record(pair, list <= kMain3);
  record.tag = TagIndex(record.roi_id, tags);
  lists_[list].push_back(record);
}

int LayoutResult::TagIndex(int region_id, const roi_conversion::TagList& tags) {
  // A region is often in more than one list: its texts are copied once a frame.
  for (std::size_t i = 0; i < tag_count_; ++i)
    if (tags_[i].region_id == region_id) return static_cast<int>(i);
  const PersonInfo* person = roi_conversion::FindTag(tags, region_id);
  if (person == nullptr) return -1;
  // Grows only when every entry is in use. With three entries left from earlier and tag_count_ 1,
  // entry 1 is overwritten.
  if (tag_count_ == tags_.size()) tags_.emplace_back();
  NameTag& tag = tags_[tag_count_];
  const roi_conversion::NameTagText text = roi_conversion::TagText(*person);
  tag.region_id = region_id;
  tag.name.assign(text.name);
  tag.company.assign(text.company);
  tag.title.assign(text.title);
  return static_cast<int>(tag_count_++);
}
