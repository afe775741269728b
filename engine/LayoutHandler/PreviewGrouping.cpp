// Grouping by preview crop: a person joins a group when the crop the group would show already
// covers most of him, or his own crop covers most of the group.

#include "LayoutHandler/PreviewGrouping.h"

#include <algorithm>

#include "SaturatingCast.h"
#include "LayoutHandler/CellGeometry.h"
#include "LayoutHandler/InPlaceStableSort.h"
#include "LayoutHandler/LayoutGeometry.h"
#include "LayoutHandler/RegionFitter.h"
#include "LayoutHandler/SpeakerTracking.h"
#include "LogHelper/LogMessage.h"
#include "LogHelper/LogUtilities.h"

namespace {

bool Contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// a overlaps b by at least two thirds of `of`'s width and height.
bool CoversTwoThirds(const rect& a, const rect& b, const rect& of) {
  // Both axes must pass on their own, so a long thin overlap does not count. With `of` 300 wide
  // and 150 high, the overlap has to be at least 200 by 100.
  return static_cast<float>(IntersectionX(a, b)) >= of.width / 3.0f * 2.0f &&
         static_cast<float>(IntersectionY(a, b)) >= of.height / 3.0f * 2.0f;
}

}  // namespace

// Walks the rects once in the order of ids. An unpinned rect joins the first unpinned group that
// passes the test or founds a new one, so that order decides the result. groups and infos grow in
// step, pinned groups in front.
void PreviewGrouping::GroupRectsByPreview(std::vector<roi_group>& groups, std::vector<preview_group_info>& infos,
                                          const std::vector<rect>& rects, const std::vector<int>& ids,
                                          const std::vector<int>& speaking, int& pinned_count, const rect& area,
                                          int fit_flags) const {
  const RenderConfig& config = config_;
  groups.clear();
  infos.clear();
  const float limit = config.enlarge_scale_limit;
  auto crop_of = [&](const rect& r, bool border) {
    // The largest scale at which all of r fits in the area, capped by the limit.
    const float scale = std::min({limit, area.width / r.width, area.height / r.height});
    return fit_.PreviewRectLayout(r, area, fit_flags, border, scale).src_rect;
  };

  // Counts the pinned groups really formed. pinned_count must stay unchanged until the loop ends,
  // because it is compared with positions in ids, skipped ones included.
  int pinned_groups = 0;
  for (size_t p = 0; p < ids.size(); ++p) {
    const int index = ids[p];
    if (index < 0 || static_cast<size_t>(index) >= rects.size()) continue;
    const rect& r = rects[static_cast<size_t>(index)];
    // A rect too small to group would give an empty group with no picture.
    if (!roi_group::IsValid(r)) continue;
    const bool is_speaking = Contains(speaking, index);
    // A pinned rect gets a group of its own. The search below starts behind the pinned groups, so
    // their preview_rect is never compared and can be zero.
    if (static_cast<int>(p) < pinned_count) {
      roi_group g;
      geometry_.AddToGroup(g, r);
      groups.push_back(std::move(g));
      infos.push_back({static_cast<int>(groups.size()) - 1, is_speaking, rect{0, 0, 0, 0, -1}});
      ++pinned_groups;
      continue;
    }
    const rect own_crop = crop_of(r, is_speaking);
    bool joined = false;
    for (size_t j = static_cast<size_t>(pinned_groups); j < infos.size(); ++j) {
      preview_group_info& info = infos[j];
      roi_group& g = groups[static_cast<size_t>(info.group_index)];
      if (!CoversTwoThirds(r, info.preview_rect, r) && !CoversTwoThirds(own_crop, g.bbox, g.bbox)) continue;
      geometry_.AddToGroup(g, r);
      info.highlighted = info.highlighted || is_speaking;
      // The crop has to follow the grown box, or later rects would be tested against what the
      // group showed before r joined.
      info.preview_rect = crop_of(g.bbox, info.highlighted);
      joined = true;
      break;
    }
    if (joined) continue;
    roi_group g;
    geometry_.AddToGroup(g, r);
    groups.push_back(std::move(g));
    const rect crop = crop_of(groups.back().bbox, is_speaking);
    infos.push_back({static_cast<int>(groups.size()) - 1, is_speaking, crop});
  }
  pinned_count = pinned_groups;

  // Two groups that one grid cell would show together become one.
  if (config.display_mode == 3 && pinned_count == 0 && groups.size() == 2) {
    const PanoramaGeometry& geometry = geometry_;
    std::vector<rect> two_cells;
    GetDisplayRects_SameSize(two_cells, 2, geometry.cell_gap, area);
    const rect& cell = two_cells.front();
    // The calculation of crop_of, with one cell in place of the whole area.
    auto crop_in_cell = [&](const rect& box, bool border) {
      const float scale = std::min({limit, cell.width / box.width, cell.height / box.height});
      return fit_.PreviewRectLayout(box, cell, fit_flags, border, scale).src_rect;
    };
    const rect& a = groups[0].bbox;
    const rect& b = groups[1].bbox;
    if (CoversTwoThirds(crop_in_cell(a, infos[0].highlighted), b, b) ||
        CoversTwoThirds(crop_in_cell(b, infos[1].highlighted), a, a)) {
      // a and b refer to boxes inside groups, so they must not be used after the merge and
      // pop_back.
      groups[0].merge(groups[1], geometry.src_w, false);
      infos[0].highlighted = infos[0].highlighted || infos[1].highlighted;
      groups.pop_back();
      infos.pop_back();
    }
  }
}

void PreviewGrouping::GroupRectsByPreview(std::vector<roi_group>& groups, std::vector<preview_group_info>& infos,
                                          int& pinned_count, const std::vector<rect>& rects, const rect& preview_area,
                                          int flags) const {
  std::vector<int> order;
  std::vector<int> highlighted;
  // When several rects share an id, the first one answers for it.
  auto first_with_id = [&](int id) -> int {
    for (size_t i = 0; i < rects.size(); ++i)
      if (rects[i].id == id) return static_cast<int>(i);
    return -1;
  };
  for (int pin : config_.pin_ids) {
    const int i = first_with_id(pin);
    if (i < 0) {
      char buffer[kLogBufferSize];
      GenerateDebugLogString(buffer, kLogBufferSize, "Pinned rect is not found. pin_id=%d\n", pin);
      KETREL_LOG(VERBOSE) << buffer;
      continue;
    }
    if (!Contains(order, i)) order.push_back(i);  // a pin listed twice takes one rect
  }
  // Taken before the speakers are added, so it counts just the pins that were found.
  pinned_count = static_cast<int>(order.size());
  for (const time_rect& e : speakers_.speakers()) {
    const int i = first_with_id(e.rect.id);
    if (i < 0) continue;
    if (e.highlight) highlighted.push_back(i);
    if (!Contains(order, i)) order.push_back(i);
  }
  for (size_t i = 0; i < rects.size(); ++i)
    if (!Contains(order, static_cast<int>(i))) order.push_back(static_cast<int>(i));
  // Everything behind the pins goes back to index order, so a speaker's place in the list does not
  // decide who founds a group. With six rects, pin index 4 and speakers 3 and 1, the order
  // 4,3,1,0,2,5 becomes 4,0,1,2,3,5.
  std::sort(order.begin() + pinned_count, order.end());
  GroupRectsByPreview(groups, infos, rects, order, highlighted, pinned_count, preview_area, flags);
}
