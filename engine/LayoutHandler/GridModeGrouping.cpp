// Grid mode with grid merge on: people standing close together share a cell whose source is the
// group's box. Groups chain by horizontal gap, with a wider threshold for rects that were grouped
// together last frame; a group keeps last frame's cell while its box overlaps the old one.

#include "LayoutHandler/GridMode.h"

#include <algorithm>

#include "LayoutHandler/CellGeometry.h"
#include "LayoutHandler/SharedLayouts.h"
#include "LayoutHandler/InPlaceStableSort.h"
#include "LayoutHandler/InlineVector.h"
#include "LayoutHandler/GridOrdering.h"
#include "LayoutHandler/LayoutGeometry.h"
#include "LogHelper/LogMessage.h"
#include "LogHelper/LogUtilities.h"

namespace {

bool Contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Position of the first previous group with a member of this id, or -1.
int PreviousGroupOf(const std::vector<roi_group>& previous, int id) {
  // Two rects belonged together last frame when this returns the same position for both, which is
  // how the grouping uses it.
  for (size_t k = 0; k < previous.size(); ++k)
    for (const rect& m : previous[k].rects)
      if (m.id == id) return static_cast<int>(k);
  return -1;
}

// Reorders infos so that a group whose box overlaps the box of a previous cell returns to that
// cell. Pinned entries stay in front, and count is the number of cells behind them. With one pin,
// count 2, groups {P, A, B, C} and only B overlapping previous cell 1, the result is {P, B, A}: B
// goes back, A fills the free cell and C is dropped.
template <typename Info>
void KeepPreviousCells(std::vector<Info>& infos, const std::vector<roi_group>& groups, int count, int pinned_count,
                       const std::vector<std::pair<roi_group, int>>& previous, const PanoramaGeometry& geometry) {
  const int pinned = std::max(0, pinned_count);
  // Clamped at both ends: count may be negative or exceed the groups there are, and k sizes the
  // slot list below.
  const int k = std::max(0, std::min(count, static_cast<int>(infos.size()) - pinned));
  const int P = static_cast<int>(previous.size());
  // slot_of maps a previous cell to a position in infos, while used is indexed by group. The two
  // differ as soon as infos has been reordered.
  FrameList<int> slot_of(static_cast<size_t>(P), -1);
  FrameList<unsigned char> used(groups.size(), 0);
  // The bound j - pinned < k keeps each matched cell inside slots, which has k entries.
  for (int j = pinned; j < P && j < static_cast<int>(groups.size()) && j - pinned < k; ++j) {
    // Only the first k unpinned groups compete, so a group ranked too low to be shown cannot push
    // out a shown one through an overlap.
    for (int pos = pinned; pos < pinned + k; ++pos) {
      const int g = infos[static_cast<size_t>(pos)].group_index;
      if (used[static_cast<size_t>(g)]) continue;
      // The first overlapping group in display order gets the cell, not the one that overlaps
      // most.
      if (geometry.RectIntersected2D(groups[static_cast<size_t>(g)].bbox,
                                     previous[static_cast<size_t>(j)].first.bbox)) {
        slot_of[static_cast<size_t>(j)] = pos;
        used[static_cast<size_t>(g)] = true;
        break;
      }
    }
  }
  FrameList<Info> slots(static_cast<size_t>(k), Info{});
  FrameList<unsigned char> filled(static_cast<size_t>(k), 0);
  // The matched entries must be copied before the erase below, because slot_of holds positions
  // that the erase shifts.
  for (int j = pinned; j < P; ++j)
    if (slot_of[static_cast<size_t>(j)] >= 0) {
      slots[static_cast<size_t>(j - pinned)] = infos[static_cast<size_t>(slot_of[static_cast<size_t>(j)])];
      filled[static_cast<size_t>(j - pinned)] = true;
    }
  // Pinned entries are never marked as used, since the search began behind them, so they keep the
  // front positions through this erase.
  std::erase_if(infos, [&](const Info& info) { return used[static_cast<size_t>(info.group_index)]; });
  size_t next = static_cast<size_t>(pinned);
  // Free cells take the unmatched groups in display order. At least k unpinned groups went in, so
  // there are enough to fill each gap.
  for (size_t s = 0; s < slots.size(); ++s)
    if (!filled[s] && next < infos.size()) slots[s] = infos[next++];
  // Cuts off the unpinned rest, including groups that got no cell, before the ordered slots are
  // appended.
  infos.resize(static_cast<size_t>(pinned));
  infos.insert(infos.end(), slots.begin(), slots.end());
}

}  // namespace

// Picks the member with the largest area. The comparison is strict, so the first of equal members
// wins, and a group without a member of positive area gives -1.
int GridMode::GetLargeRectIdOfGroup(const roi_group& group) {
  int id = -1;
  float largest = 0.0f;
  for (const rect& m : group.rects) {
    const float area = m.width * m.height;
    if (area > largest) {
      largest = area;
      id = m.id;
    }
  }
  return id;
}

// Sorts rects in place and lists indices into the sorted order. Unlike the plain grid this lists
// all rects, because several may share one cell; only the pins are limited by grid_cell_count.
void GridMode::GetGridLayoutDisplayIds_Group(std::vector<rect>& rects, std::vector<int>& ids,
                                             std::vector<int>& speaking, int& pinned_count) {
  ids.clear();
  speaking.clear();
  InPlaceStableSort(rects.begin(), rects.end(), LargerAreaFirst);
  const size_t n = rects.size();
  int limit = std::min(static_cast<int>(n), frame_.config.grid_cell_count);
  FrameList<unsigned char> taken(n, 0);
  auto first_with_id = [&](int id, bool untaken_only) -> int {
    for (size_t i = 0; i < n; ++i)
      if (rects[i].id == id && !(untaken_only && taken[i])) return static_cast<int>(i);
    return -1;
  };

  // The loop tests the limit only after lowering it, so a limit that starts at zero would run past
  // the test and accept pins without bound.
  if (limit > 0) {
    for (int pin : frame_.config.pin_ids) {
      const int i = first_with_id(pin, true);
      if (i >= 0) {
        taken[static_cast<size_t>(i)] = true;
        ids.push_back(i);
        if (--limit == 0) break;
      } else if (first_with_id(pin, false) < 0) {
        // Reached only when no rect has this id at all. A pin whose rect is already taken is
        // passed over without a message.
        char buffer[kLogBufferSize];
        GenerateDebugLogString(buffer, kLogBufferSize, "Pinned rect is not found. pin_id=%d\n", pin);
        KETREL_LOG(VERBOSE) << buffer;
      }
    }
  }
  pinned_count = static_cast<int>(ids.size());

  std::vector<time_rect>& candidates = speaker_candidates_;
  candidates.clear();
  frame_.speakers.UpdateManualRectsAndSpeakerRects(true, false, candidates, nullptr, nullptr);
  for (const time_rect& e : candidates) {
    // Taken rects are searched too, so that a pinned person who speaks is still recorded as
    // speaking; the check below keeps that person from being listed twice.
    const int i = first_with_id(e.rect.id, false);
    if (i < 0) continue;
    if (e.highlight) speaking.push_back(i);
    if (!taken[static_cast<size_t>(i)]) {
      taken[static_cast<size_t>(i)] = true;
      ids.push_back(i);
    }
  }
  for (size_t i = 0; i < n; ++i)
    if (!taken[i]) ids.push_back(static_cast<int>(i));
}

// Walks the rects from left to right and adds each unpinned one to the latest chain group when it
// is close enough, otherwise it opens a new group. A 360 source may then join the two ends, and
// finally infos is put in display order. The entries of infos refer to groups by index, so infos
// can be reordered while groups stays put.
void GridMode::GroupRectsByDistance(std::vector<roi_group>& groups, std::vector<group_info>& infos,
                                    const std::vector<rect>& rects, const std::vector<int>& ids,
                                    const std::vector<int>& speaking, const std::vector<roi_group>& previous,
                                    int pinned_count) const {
  groups.clear();
  infos.clear();
  const size_t n = rects.size();
  // An index list is sorted instead of rects itself, because ids and speaking hold positions in
  // rects.
  FrameList<int> order(n, 0);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<int>(i);
  InPlaceStableSort(order.begin(), order.end(),
                    [&](int a, int b) { return rects[static_cast<size_t>(a)].x < rects[static_cast<size_t>(b)].x; });
  // The clamp keeps the iterator range in is_pinned inside ids.
  const size_t pinned = static_cast<size_t>(std::clamp(pinned_count, 0, static_cast<int>(ids.size())));
  auto is_pinned = [&](int i) {
    return std::find(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(pinned), i) !=
           ids.begin() + static_cast<std::ptrdiff_t>(pinned);
  };
  const int thr1 = frame_.config.group_threshold_first;
  const int thr2 = frame_.config.group_threshold_second;

  FrameList<int> prev_of(n, -1);
  // The group variables are positions in infos and the item variables are indices into rects. They
  // follow only the unpinned chain; -1 means that it has not begun.
  int last_group = -1, first_group = -1, first_item = -1, last_item = -1;
  auto new_group = [&](const rect& r, bool is_speaking) {
    roi_group g;
    frame_.geometry.AddToGroup(g, r);
    groups.push_back(std::move(g));
    infos.push_back({static_cast<int>(groups.size()) - 1, is_speaking});
    return static_cast<int>(infos.size()) - 1;
  };

  for (int i : order) {
    const rect& r = rects[static_cast<size_t>(i)];
    const bool is_speaking = Contains(speaking, i);
    if (is_pinned(i)) {
      // A pinned rect stands alone and neither joins nor breaks the chain around it.
      new_group(r, is_speaking);
      continue;
    }
    prev_of[static_cast<size_t>(i)] = PreviousGroupOf(previous, r.id);
    bool joined = false;
    // The first rect of the chain has nothing to join, so no threshold is read for it.
    if (last_group >= 0 && last_item >= 0) {
      // The previous group is compared with that of the last chained rect, not of the whole group.
      // Equal positions select thr2, and two rects without a previous group also compare equal, as
      // both are -1.
      const int threshold = prev_of[static_cast<size_t>(i)] == prev_of[static_cast<size_t>(last_item)] ? thr2 : thr1;
      group_info& info = infos[static_cast<size_t>(last_group)];
      roi_group& g = groups[static_cast<size_t>(info.group_index)];
      // The distance is measured to the box of the whole group, which grows with each member. The
      // test is strict: at a threshold of 40, a distance of 39 joins and 40 does not.
      if (frame_.geometry.RectDistance1D(g.bbox, r) < threshold) {
        frame_.geometry.AddToGroup(g, r);
        info.highlighted = info.highlighted || is_speaking;
        joined = true;
      }
    }
    if (!joined) {
      last_group = new_group(r, is_speaking);
      if (first_group < 0) first_group = last_group;
    }
    if (first_item < 0) first_item = i;
    last_item = i;
  }

  // In a 360 source the right edge continues at the left edge, so the last and the first chain
  // group can be neighbours. With a single chain group there is nothing to join.
  if (frame_.geometry.is_360 && first_group != last_group && last_group >= 0 && last_item >= 0 && first_group >= 0) {
    const int last_index = infos[static_cast<size_t>(last_group)].group_index;
    const int first_index = infos[static_cast<size_t>(first_group)].group_index;
    const int d = frame_.geometry.RectDistance1D(groups[static_cast<size_t>(last_index)].bbox,
                                                 groups[static_cast<size_t>(first_index)].bbox);
    const int threshold =
        prev_of[static_cast<size_t>(first_item)] == prev_of[static_cast<size_t>(last_item)] ? thr2 : thr1;
    if (d < threshold) {
      groups[static_cast<size_t>(first_index)].merge(groups[static_cast<size_t>(last_index)], frame_.geometry.src_w,
                                                     true);
      // The highlight is carried over before the entry of the last group is erased below;
      // otherwise a speaker in it would lose the mark.
      infos[static_cast<size_t>(first_group)].highlighted =
          infos[static_cast<size_t>(first_group)].highlighted || infos[static_cast<size_t>(last_group)].highlighted;
      groups.erase(groups.begin() + last_index);
      infos.erase(infos.begin() + last_group);
      // Erasing a group shifts those behind it. A pinned rect to the right of the chain can be
      // one: with groups 0 and 1 chained and 2 pinned, erasing 1 turns index 2 into 1.
      for (group_info& info : infos)
        if (info.group_index > last_index) --info.group_index;
    }
  }

  // Entries before position are settled. Each id pulls its group to the next free place, and an id
  // whose group is already settled finds nothing. With groups {R1, R2} and {R3} and the order R3,
  // R1, R2, the group of R3 comes first. Pins lead ids and stand alone, so their groups end up in
  // front.
  size_t position = 0;
  for (int entry : ids) {
    if (entry < 0 || static_cast<size_t>(entry) >= n) continue;
    const int id = rects[static_cast<size_t>(entry)].id;
    for (size_t p = position; p < infos.size(); ++p)
      if (groups[static_cast<size_t>(infos[p].group_index)].ids.count(id)) {
        std::swap(infos[p], infos[position]);
        ++position;
        break;
      }
  }
}

void GridMode::SortGridLayoutGroups(std::vector<group_info>& infos, const std::vector<roi_group>& groups, int count,
                                    int pinned_count) const {
  KeepPreviousCells(infos, groups, count, pinned_count, prev_grid_groups_, frame_.geometry);
}

void GridMode::SortGridLayoutGroups(std::vector<preview_group_info>& infos, const std::vector<roi_group>& groups,
                                    int count, int pinned_count) const {
  KeepPreviousCells(infos, groups, count, pinned_count, prev_grid_groups_, frame_.geometry);
}

// Fills grid_rects_, grid_ids_, grid_speaking_ and grid_previous_ for the grouping step. The ids
// are indices into the sorted grid_rects_, not into the frame's all_rects.
bool GridMode::GroupedGridCandidates(int& pinned_count) {
  // A rect too small to join a group would get an empty box and no picture; it gets no cell.
  grid_rects_.clear();
  for (const rect& r : frame_.all_rects)
    if (roi_group::IsValid(r)) grid_rects_.push_back(r);
  GetGridLayoutDisplayIds_Group(grid_rects_, grid_ids_, grid_speaking_, pinned_count);
  // On false the callers return at once, so nothing is laid out and prev_grid_groups_ keeps the
  // last groups for a later frame. The speaker list has already advanced by then.
  if (pinned_count > frame_.config.grid_maximum) {
    KETREL_LOG(INFO) << "Skip layout since the number of pinned rects exceeds the max number of grids.\n";
    return false;
  }
  grid_previous_.clear();
  for (const auto& [group, tolerance] : prev_grid_groups_) grid_previous_.push_back(group);
  return true;
}

// Runs in a fixed order: candidates, grouping, return to previous cells, cell geometry, moves, and
// then one LayoutRect call per group. The history is replaced last, because the sorting and the
// crop hold both read it.
void GridMode::GridModeLayout_GroupByDistance() {
  const RenderConfig& config = frame_.config;
  int pinned_count = 0;
  if (!GroupedGridCandidates(pinned_count)) return;
  GroupRectsByDistance(grid_groups_, grid_infos_, grid_rects_, grid_ids_, grid_speaking_, grid_previous_, pinned_count);

  const int grid_max = config.grid_maximum;
  // Cells left for unpinned groups: with 12 groups, 2 pins and a maximum of 9, min(10, 7) gives 7,
  // so 9 cells are shown.
  const int k = std::max(0, std::min(static_cast<int>(grid_infos_.size()) - pinned_count, grid_max - pinned_count));
  SortGridLayoutGroups(grid_infos_, grid_groups_, k, pinned_count);

  const int shown = k + pinned_count;
  // Without a group one cell is still requested, given a positive maximum, and it goes to the
  // default content at the end.
  const int c = std::min(std::max(1, shown), grid_max);
  BuildGridCells(c, grid_max == 9);
  const int laid_out = std::min({shown, c, static_cast<int>(grid_infos_.size())});

  grid_contents_.clear();
  // Only moves read the contents; without them the destinations are the cells themselves.
  for (int i = 0; i < laid_out && config.grid_animation; ++i) {
    const roi_group& g = grid_groups_[static_cast<size_t>(grid_infos_[static_cast<size_t>(i)].group_index)];
    grid_contents_.emplace_back(g.ids, GetLargeRectIdOfGroup(g));
  }
  GetGridModeDestinationRect(grid_cells_, grid_contents_, grid_destinations_);

  const int tol_min = config.stable_tolerance_min;
  const int tol_max = config.stable_tolerance_max;
  grid_group_records_.clear();
  for (int i = 0; i < laid_out && static_cast<size_t>(i) < grid_destinations_.size(); ++i) {
    const group_info& info = grid_infos_[static_cast<size_t>(i)];
    roi_group& g = grid_groups_[static_cast<size_t>(info.group_index)];

    int tolerance = tol_min;
    if (config.stable_roi && static_cast<size_t>(i) < prev_grid_groups_.size()) {
      // A group that shares no id with a previous one is compared with its own box, starting from
      // the largest tolerance.
      rect reference = g.bbox;
      int tol = tol_max;
      // The match goes by shared id over all previous groups, so a group finds its old box even
      // after changing cells. The first match wins.
      for (const auto& [previous, previous_tolerance] : prev_grid_groups_)
        if (SharesAnyId(previous.ids, g.ids)) {
          reference = previous.bbox;
          tol = previous_tolerance;
          break;
        }
      frame_.HoldOrGlide(g.bbox, reference, tol);
      tolerance = tol;
    }
    // Copied after the hold has worked on g.bbox, so the history keeps the box as laid out. The
    // position in this list is the cell number that KeepPreviousCells reads next frame.
    grid_group_records_.emplace_back(g, tolerance);

    uint32_t icons = i < pinned_count ? kIconPin : 0u;
    const rect& box = g.bbox;
    const rect& dst = grid_destinations_[static_cast<size_t>(i)];
    const float scale = std::min({frame_.EnlargeLimit(), dst.width / box.width, dst.height / box.height});
    int tag_id = -1;
    Ketrel_IconType tag_type = kIconTypeNormal;
    if (config.name_tag && frame_.grouping.GetNameTagIdAndTypeOfGroup(g, tag_id, tag_type) && tag_id != -1) {
      icons |= 1u << tag_type;
      frame_.fit.LayoutRect(box, dst, kFitFill | kFitCenter, info.highlighted, scale, icons, tag_id, -1);
    } else {
      frame_.fit.LayoutRect(box, dst, kFitFill | kFitCenter, info.highlighted, scale, icons, -1, -1);
    }
  }
  for (size_t j = grid_group_records_.size(); j < static_cast<size_t>(c) && j < grid_destinations_.size(); ++j)
    LayoutRectUserDefault(frame_, grid_destinations_[j]);
  prev_grid_groups_.swap(grid_group_records_);
}

void GridMode::GridModeLayout_GroupByPreview() {
  const RenderConfig& config = frame_.config;
  int pinned_count = 0;
  if (!GroupedGridCandidates(pinned_count)) return;
  const rect area{0.0f, 0.0f, static_cast<float>(frame_.geometry.out_w), static_cast<float>(frame_.geometry.out_h), -1};
  frame_.preview_grouping.GroupRectsByPreview(grid_groups_, grid_preview_infos_, grid_rects_, grid_ids_, grid_speaking_,
                                              pinned_count, area, kFitFill | kFitCenter);

  const int grid_max = config.grid_maximum;
  const int groups_shown = std::min(static_cast<int>(grid_preview_infos_.size()), grid_max);
  // The count may be negative when there are more pins than groups shown; KeepPreviousCells raises
  // it to zero.
  SortGridLayoutGroups(grid_preview_infos_, grid_groups_, groups_shown - pinned_count, pinned_count);
  const int c = std::max(1, groups_shown);
  // The same-size geometry stops at eight cells; nine groups take the nine-cell one.
  BuildGridCells(c, c == 9);
  // The cell list is a bound as well, because the cells are indexed directly here: this layout
  // uses them as built, without the animated destinations.
  const int laid_out =
      std::min({groups_shown, c, static_cast<int>(grid_preview_infos_.size()), static_cast<int>(grid_cells_.size())});

  const int tol_min = config.stable_tolerance_min;
  grid_group_records_.clear();
  for (int i = 0; i < laid_out; ++i) {
    const preview_group_info& info = grid_preview_infos_[static_cast<size_t>(i)];
    roi_group& g = grid_groups_[static_cast<size_t>(info.group_index)];
    int tolerance = tol_min;
    if (config.stable_roi && static_cast<size_t>(i) < prev_grid_groups_.size()) {
      // Here the previous group is the one in the same cell, not one found by shared id, and its
      // tolerance is a reference into the history.
      auto& [previous, previous_tolerance] = prev_grid_groups_[static_cast<size_t>(i)];
      // Without an overlap the cell has new content, so its crop is not tied to the old box and
      // the tolerance starts at the minimum.
      if (frame_.geometry.RectIntersected2D(previous.bbox, g.bbox)) {
        frame_.HoldOrGlide(g.bbox, previous.bbox, previous_tolerance);
        tolerance = previous_tolerance;
      }
    }
    grid_group_records_.emplace_back(g, tolerance);
    const rect& box = g.bbox;
    const rect& cell = grid_cells_[static_cast<size_t>(i)];
    const float scale = std::min({frame_.EnlargeLimit(), cell.width / box.width, cell.height / box.height});
    frame_.fit.LayoutRect(box, cell, kFitFill | kFitCenter, info.highlighted, scale, i < pinned_count ? kIconPin : 0u,
                          -1, -1);
  }
  for (size_t j = grid_group_records_.size(); j < grid_cells_.size(); ++j)
    LayoutRectUserDefault(frame_, grid_cells_[j]);
  prev_grid_groups_.swap(grid_group_records_);
}
