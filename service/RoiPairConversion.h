#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "KetrelLayoutTypes.h"
#include "KetrelRecognizerTypes.h"
#include "KetrelRoiPair.h"
#include "KetrelTypes.h"
#include "RoiPairRecord.h"

// How the facade turns the layout engine's region pairs into the records the application reads.
namespace roi_conversion {

using TagList = std::vector<std::pair<int, PersonInfo>>;

// The texts a region's name tag shows, defaults applied ("Company", "Title" for empty ones).
struct NameTagText {
  std::string_view name, company, title;
};

// 0 normal, 1 tracked, 2 speaking (the first of the three tag groups that has a bit), -1 none.
int NameTagStyle(std::uint32_t icon_flags);

// The person's texts with the defaults applied; they point into `person`.
NameTagText TagText(const PersonInfo& person);

// The last tag of `tags` whose region id is `roi_id` (a later entry overrides an earlier one);
// null when none is.
const PersonInfo* FindTag(const TagList& tags, int roi_id);

// A main-picture pair takes its name-tag style as type; a small-window pair keeps the engine's.
// The record's tag stays -1.
RoiPairRecord Record(const roi_pair& pair, bool main_picture);

// The region record of `record`, named by `tag` when there is one.
KetrelRoiPair ToRoiPair(const RoiPairRecord& record, const NameTagText* tag);

// Both steps at once: the person of the last tag whose region id is the pair's roi_id names it.
KetrelRoiPair Convert(const roi_pair& pair, bool main_picture, const TagList& tags);

// The rectangle spanned by two corners; with bottom_bound not 0, y values below it are cut to it.
rect CornersToRect(int x1, int y1, int x2, int y2, int bottom_bound);

}  // namespace roi_conversion
