// Grouping by preview crop: a person joins a group when the crop the group would show already
// covers most of him, or his own crop covers most of the group. The grid and compose variants
// that use it have no caller in this system.

#include <algorithm>

#include "LayoutHandler/BufferLayoutHandler.h"
#include "SaturatingCast.h"
#include "LayoutHandler/InPlaceStableSort.h"
#include "LayoutHandler/LayoutGeometry.h"
#include "LogHelper/LogMessage.h"
#include "LogHelper/LogUtilities.h"

namespace {

bool Contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// a overlaps b by at least two thirds of `of`'s width and height.
bool CoversTwoThirds(const rect& a, const rect& b, const rect& of) {
  return static_cast<float>(IntersectionX(a, b)) >= of.width / 3.0f * 2.0f &&
         static_cast<float>(IntersectionY(a, b)) >= of.height / 3.0f * 2.0f;
}

}  // namespace

void BufferLayoutHandler::GroupRectsByPreview(std::vector<roi_group>& groups, std::vector<preview_group_info>& infos,
                                              const std::vector<rect>& rects, const std::vector<int>& ids,
                                              const std::vector<int>& speaking, int& pinned_count, const rect& area,
                                              int fit_flags) const {
  groups.clear();
  infos.clear();
  const float limit = EnlargeLimit();
  auto crop_of = [&](const rect& r, bool border) {
    const float scale = std::min({limit, area.width / r.width, area.height / r.height});
    return PreviewRectLayout(r, area, fit_flags, border, scale).src_rect;
  };

  int pinned_groups = 0;
  for (size_t p = 0; p < ids.size(); ++p) {
    const int index = ids[p];
    if (index < 0 || static_cast<size_t>(index) >= rects.size()) continue;
    const rect& r = rects[static_cast<size_t>(index)];
    // A rect too small to group would give an empty group with no picture.
    if (!roi_group::IsValid(r)) continue;
    const bool is_speaking = Contains(speaking, index);
    if (static_cast<int>(p) < pinned_count) {
      roi_group g;
      AddToGroup(g, r);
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
      AddToGroup(g, r);
      info.highlighted = info.highlighted || is_speaking;
      info.preview_rect = crop_of(g.bbox, info.highlighted);
      joined = true;
      break;
    }
    if (joined) continue;
    roi_group g;
    AddToGroup(g, r);
    groups.push_back(std::move(g));
    const rect crop = crop_of(groups.back().bbox, is_speaking);
    infos.push_back({static_cast<int>(groups.size()) - 1, is_speaking, crop});
  }
  pinned_count = pinned_groups;

  // Two groups that one grid cell would show together become one.
  if (config_.display_mode == 3 && pinned_count == 0 && groups.size() == 2) {
    std::vector<rect> two_cells;
    GetDisplayRects_SameSize(two_cells, 2, cell_gap_, area);
    const rect& cell = two_cells.front();
    auto crop_in_cell = [&](const rect& box, bool border) {
      const float scale = std::min({limit, cell.width / box.width, cell.height / box.height});
      return PreviewRectLayout(box, cell, fit_flags, border, scale).src_rect;
    };
    const rect& a = groups[0].bbox;
    const rect& b = groups[1].bbox;
    if (CoversTwoThirds(crop_in_cell(a, infos[0].highlighted), b, b) ||
        CoversTwoThirds(crop_in_cell(b, infos[1].highlighted), a, a)) {
      groups[0].merge(groups[1], src_w_, false);
      infos[0].highlighted = infos[0].highlighted || infos[1].highlighted;
      groups.pop_back();
      infos.pop_back();
    }
  }
}

void BufferLayoutHandler::GroupRectsByPreview(std::vector<roi_group>& groups, std::vector<preview_group_info>& infos,
                                              int& pinned_count, const std::vector<rect>& rects,
                                              const rect& preview_area, int flags) const {
  std::vector<int> order;
  std::vector<int> highlighted;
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
  pinned_count = static_cast<int>(order.size());
  for (const time_rect& e : speakers_) {
    const int i = first_with_id(e.rect.id);
    if (i < 0) continue;
    if (e.highlight) highlighted.push_back(i);
    if (!Contains(order, i)) order.push_back(i);
  }
  for (size_t i = 0; i < rects.size(); ++i)
    if (!Contains(order, static_cast<int>(i))) order.push_back(static_cast<int>(i));
  std::sort(order.begin() + pinned_count, order.end());
  GroupRectsByPreview(groups, infos, rects, order, highlighted, pinned_count, preview_area, flags);
}

void BufferLayoutHandler::GridModeLayout_GroupByPreview() {
  int pinned_count = 0;
  if (!GroupedGridCandidates(pinned_count)) return;
  const rect area{0.0f, 0.0f, static_cast<float>(out_w_), static_cast<float>(out_h_), -1};
  GroupRectsByPreview(grid_groups_, grid_preview_infos_, grid_rects_, grid_ids_, grid_speaking_, pinned_count, area,
                      kFitFill | kFitCenter);

  const int grid_max = config_.grid_maximum;
  const int groups_shown = std::min(static_cast<int>(grid_preview_infos_.size()), grid_max);
  SortGridLayoutGroups(grid_preview_infos_, grid_groups_, groups_shown - pinned_count, pinned_count);
  const int c = std::max(1, groups_shown);
  // The same-size geometry stops at eight cells; nine groups take the nine-cell one.
  BuildGridCells(c, c == 9);
  const int laid_out = std::min({groups_shown, c, static_cast<int>(grid_preview_infos_.size()),
                                 static_cast<int>(grid_cells_.size())});

  const int tol_min = config_.stable_tolerance_min;
  grid_group_records_.clear();
  for (int i = 0; i < laid_out; ++i) {
    const preview_group_info& info = grid_preview_infos_[static_cast<size_t>(i)];
    roi_group& g = grid_groups_[static_cast<size_t>(info.group_index)];
    int tolerance = tol_min;
    if (config_.stable_roi && static_cast<size_t>(i) < prev_grid_groups_.size()) {
      auto& [previous, previous_tolerance] = prev_grid_groups_[static_cast<size_t>(i)];
      if (RectIntersected2D(previous.bbox, g.bbox)) {
        HoldOrGlide(g.bbox, previous.bbox, previous_tolerance);
        tolerance = previous_tolerance;
      }
    }
    grid_group_records_.emplace_back(g, tolerance);
    const rect& box = g.bbox;
    const rect& cell = grid_cells_[static_cast<size_t>(i)];
    const float scale = std::min({EnlargeLimit(), cell.width / box.width, cell.height / box.height});
    LayoutRect(box, cell, kFitFill | kFitCenter, info.highlighted, scale, i < pinned_count ? kIconPin : 0u, -1, -1);
  }
  for (size_t j = grid_group_records_.size(); j < grid_cells_.size(); ++j) LayoutRectUserDefault(grid_cells_[j]);
  prev_grid_groups_.swap(grid_group_records_);
}

void BufferLayoutHandler::ComposeModeLayout_Bottom_Group(const rect& area) {
  if (all_rects_.empty()) {
    LayoutRectUserDefault(area);
    return;
  }
  compose_rects_ = all_rects_;
  const std::vector<rect>& rects = compose_rects_;
  compose_cells_.clear();
  GetDisplayRects_Full(compose_cells_, 1, cell_gap_, area);
  const rect preview = compose_cells_.front();
  int pinned_count = 0;
  GroupRectsByPreview(grid_groups_, grid_preview_infos_, pinned_count, rects, preview, kFitFill | kFitCenter);

  const int W = src_w_;
  const int base = config_.base_x;
  auto ring_key = [&](const preview_group_info& info) {
    const roi_group& g = grid_groups_[static_cast<size_t>(info.group_index)];
    int key = SaturatingInt(g.bbox.x) - base;
    return key < 0 ? key + W : key;
  };
  InPlaceStableSort(grid_preview_infos_.begin() + pinned_count, grid_preview_infos_.end(),
                    [&](const preview_group_info& a, const preview_group_info& b) { return ring_key(a) < ring_key(b); });

  const int count = std::min(static_cast<int>(grid_groups_.size()), config_.compose_maximum);
  compose_cells_.clear();
  GetDisplayRects_Full(compose_cells_, count, cell_gap_, area);

  const int tol_min = config_.stable_tolerance_min;
  std::vector<std::pair<roi_group, int>>& records = compose_records_;
  records.clear();
  for (size_t j = 0; j < compose_cells_.size() && j < grid_preview_infos_.size(); ++j) {
    const preview_group_info& info = grid_preview_infos_[j];
    roi_group& g = grid_groups_[static_cast<size_t>(info.group_index)];
    rect box = g.bbox;
    int tolerance = tol_min;
    if (config_.stable_roi && j < prev_compose_groups_.size()) {
      const rect& reference = prev_compose_groups_[j].first.bbox;
      // A box that moved off last frame's neither holds nor glides: it jumps.
      int held_tolerance = prev_compose_groups_[j].second;
      if (WithinTolerance(box, reference, static_cast<float>(held_tolerance)) || RectIntersected2D(box, reference)) {
        if (HoldOrGlide(box, reference, held_tolerance)) tolerance = held_tolerance;
      }
    }
    g.bbox = box;
    records.emplace_back(g, tolerance);
    const rect& cell = compose_cells_[j];
    const float scale = std::min({EnlargeLimit(), cell.width / box.width, cell.height / box.height});
    LayoutRect(box, cell, kFitFill | kFitCenter, info.highlighted, scale,
               static_cast<int>(j) < pinned_count ? kIconPin : 0u, -1, -1);
  }
  prev_compose_groups_.swap(records);
}
