// Compose mode: the panorama banner across the top and, below it, up to eight cells of people:
// pinned people first, then the groups left to right from the base position. A cell's box is
// held while its group moves a little and glides when it moves more.

#include "LayoutHandler/ComposeMode.h"

#include <algorithm>

#include "LayoutHandler/InPlaceStableSort.h"
#include "LayoutHandler/LayoutGeometry.h"
#include "LayoutHandler/SharedLayouts.h"
#include "SaturatingCast.h"

namespace {

// One common person is enough: groups {1, 2} and {2, 5} match through 2. A group without ids
// matches nothing.
bool SharesId(const roi_group& a, const roi_group& b) {
  for (int id : a.ids)
    if (b.ids.count(id)) return true;
  return false;
}

}  // namespace

void ComposeMode::Reset(LayoutReset reason, const LayoutSettings&) {
  // Any other reason keeps the groups, so boxes are still held across it. Once the list is empty,
  // the next frame takes each box as measured, with the minimum tolerance.
  if (reason == LayoutReset::kDisplayMode) prev_compose_groups_.clear();
}

void ComposeMode::ComposeModeLayout() {
  // Speakers come first because the cell loop asks IsHighlightedSpeaker for each member while it
  // places the groups.
  frame_.speakers.UpdateSpeakers(true, frame_.all_rects);
  LayoutSourceRange(frame_, 0);
  ComposeModeLayout_Bottom_Default(AreaBelowBanner(frame_));
}

void ComposeMode::ComposeModeLayout_Top() { LayoutSourceRange(frame_, 0); }

void ComposeMode::GetDisplayRects_Full(std::vector<rect>& cells, int count, int g, rect area) {
  // This returns before the clear, so `cells` can still hold an earlier layout. With a count of 0
  // the default layout reads none of it, and the group layout empties the list beforehand.
  if (count < 1 || count > 8) return;
  cells.clear();
  const float x = area.x, y = area.y, w = area.width, h = area.height;
  const float gap = static_cast<float>(g);
  const float half = (w - gap) * 0.5f;
  const float third = (w - 2.0f * gap) / 3.0f;
  const float quarter = (w - 3.0f * gap) * 0.25f;
  const float half_h = (h - gap) * 0.5f;
  const float rows[2] = {y, y + half_h + gap};
  auto halves = [&](float top, float height) {
    for (int i = 0; i < 2; ++i) cells.push_back({x + static_cast<float>(i) * (half + gap), top, half, height, -1});
  };
  auto thirds = [&](float top, float height) {
    for (int i = 0; i < 3; ++i) cells.push_back({x + static_cast<float>(i) * (third + gap), top, third, height, -1});
  };
  auto quarters = [&](float top, float height) {
    for (int i = 0; i < 4; ++i)
      cells.push_back({x + static_cast<float>(i) * (quarter + gap), top, quarter, height, -1});
  };
  switch (count) {
    case 1: cells.push_back({x, y, w, h, -1}); break;
    case 2: halves(y, h); break;
    case 3: thirds(y, h); break;
    case 4:
      halves(rows[0], half_h);
      halves(rows[1], half_h);
      break;
    case 5:
      halves(rows[0], half_h);
      thirds(rows[1], half_h);
      break;
    case 6:
      thirds(rows[0], half_h);
      thirds(rows[1], half_h);
      break;
    case 7:
      thirds(rows[0], half_h);
      quarters(rows[1], half_h);
      break;
    case 8:
      quarters(rows[0], half_h);
      quarters(rows[1], half_h);
      break;
    default: break;
  }
}

void ComposeMode::ComposeModeLayout_Bottom_Default(const rect& area) {
  const RenderConfig& config = frame_.config;
  // With nobody to show, the history stays as it is, so people who come back are still matched
  // with the last recorded boxes.
  if (frame_.all_rects.empty()) {
    LayoutRectUserDefault(frame_, area);
    return;
  }
  const int W = frame_.geometry.src_w;
  std::vector<rect>& rects = compose_rects_;
  rects = frame_.all_rects;

  compose_display_.clear();
  for (int pin : config.pin_ids) {
    auto found = std::find_if(rects.begin(), rects.end(), [&](const rect& r) { return r.id == pin; });
    if (found == rects.end()) continue;
    roi_group pinned;
    frame_.geometry.AddToGroup(pinned, *found);
    if (!pinned.empty()) compose_display_.push_back(pinned);  // too small to show: no cell
    // Runs even when the pin got no cell, so a pinned person is not passed on to the grouping. A
    // pin id listed twice finds nothing the second time.
    std::erase_if(rects, [&](const rect& r) { return r.id == pin; });
  }
  const size_t pinned_count = compose_display_.size();

  compose_previous_.clear();
  for (const auto& [group, tolerance] : prev_compose_groups_) compose_previous_.push_back(group);
  compose_groups_.clear();
  frame_.grouping.GroupRects_TwoThreshold(compose_groups_, rects, compose_previous_);

  const int base = config.base_x;
  auto ring_key = [&](const roi_group& g) {
    // Distance to the right of the base, wrapped round the ring. With W 1000 and base 300, x 350
    // gives 50, while x 100 gives -200 and then 800, so the group at 350 comes first.
    int key = SaturatingInt(g.bbox.x) - base;
    return key < 0 ? key + W : key;
  };
  InPlaceStableSort(compose_groups_.begin(), compose_groups_.end(),
                    [&](const roi_group& a, const roi_group& b) { return ring_key(a) < ring_key(b); });
  // A group that reaches past the end of the ring stays where it was shown last frame.
  if (frame_.geometry.is_360 && compose_groups_.size() >= 2 && !compose_previous_.empty()) {
    const roi_group& last = compose_groups_.back();
    // Both tests must hold: the box ends beyond one full turn from the base, and it overlaps the
    // first box shown last frame. The group then moves to the front and the others shift one
    // place, in unchanged order.
    if (SaturatingInt(last.bbox.x + last.bbox.width) - base > W &&
        frame_.geometry.RectIntersected1D(last.bbox, compose_previous_.front().bbox))
      std::rotate(compose_groups_.begin(), compose_groups_.end() - 1, compose_groups_.end());
  }
  for (roi_group& g : compose_groups_) compose_display_.push_back(std::move(g));

  const int count = std::min(config.compose_maximum, static_cast<int>(compose_display_.size()));
  GetDisplayRects_Full(compose_cells_, count, frame_.geometry.cell_gap, area);

  const int tol_min = config.stable_tolerance_min;
  const int tol_max = config.stable_tolerance_max;
  std::vector<std::pair<roi_group, int>>& records = compose_records_;
  records.clear();
  for (int i = 0; i < count; ++i) {
    roi_group& group = compose_display_[static_cast<size_t>(i)];
    rect box = group.bbox;
    if (config.stable_roi) {
      int tolerance = tol_min;
      if (static_cast<size_t>(i) < prev_compose_groups_.size()) {
        rect reference = box;
        tolerance = tol_max;
        // The match goes by shared id, not by cell number, so a group keeps its box when a
        // newcomer pushes it into another cell. The first match wins. Without one, the reference
        // is the group's own box and the tolerance is the maximum.
        for (const auto& [previous, previous_tolerance] : prev_compose_groups_) {
          if (SharesId(previous, group)) {
            reference = previous.bbox;
            tolerance = previous_tolerance;
            break;
          }
        }
        frame_.HoldOrGlide(box, reference, tolerance);
      }
      // Stores the box as shown, not as measured, so the next frame compares with what was on
      // screen. With stable_roi off nothing is recorded, and the swap below leaves the history
      // empty.
      group.bbox = box;
      records.emplace_back(group, tolerance);
    }

    bool speaking = false;
    for (const rect& m : group.rects)
      if (frame_.speakers.IsHighlightedSpeaker(m.id)) speaking = true;
    uint32_t icons = static_cast<size_t>(i) < pinned_count ? kIconPin : 0u;
    int tag = -1;
    int tag_id = -1;
    Ketrel_IconType tag_type = kIconTypeNormal;
    if (config.name_tag && frame_.grouping.GetNameTagIdAndTypeOfGroup(group, tag_id, tag_type) && tag_id != -1) {
      icons |= 1u << tag_type;
      tag = tag_id;
    }
    const rect& cell = compose_cells_[static_cast<size_t>(i)];
    const float scale = std::min({frame_.EnlargeLimit(), cell.width / box.width, cell.height / box.height});
    frame_.fit.LayoutRect(box, cell, kFitFill | kFitCenter | kFitEnlarge, speaking, scale, icons, tag, -1);
  }
  prev_compose_groups_.swap(records);
}

void ComposeMode::ComposeModeLayout_Bottom_Group(const rect& area) {
  const RenderConfig& config = frame_.config;
  if (frame_.all_rects.empty()) {
    LayoutRectUserDefault(frame_, area);
    return;
  }
  compose_rects_ = frame_.all_rects;
  const std::vector<rect>& rects = compose_rects_;
  compose_cells_.clear();
  // The whole area stands in as a single cell, because the real number of cells is known only
  // after grouping. front() relies on the count of 1, which yields exactly one cell.
  GetDisplayRects_Full(compose_cells_, 1, frame_.geometry.cell_gap, area);
  const rect preview = compose_cells_.front();
  int pinned_count = 0;
  frame_.preview_grouping.GroupRectsByPreview(preview_groups_, preview_infos_, pinned_count, rects, preview,
                                              kFitFill | kFitCenter);

  const int W = frame_.geometry.src_w;
  const int base = config.base_x;
  auto ring_key = [&](const preview_group_info& info) {
    // Infos point at groups by index, so only the infos are sorted. Reordering preview_groups_ as
    // well would make each group_index name the wrong group.
    const roi_group& g = preview_groups_[static_cast<size_t>(info.group_index)];
    int key = SaturatingInt(g.bbox.x) - base;
    return key < 0 ? key + W : key;
  };
  InPlaceStableSort(
      preview_infos_.begin() + pinned_count, preview_infos_.end(),
      [&](const preview_group_info& a, const preview_group_info& b) { return ring_key(a) < ring_key(b); });

  const int count = std::min(static_cast<int>(preview_groups_.size()), config.compose_maximum);
  // Needed for a count of 0: GetDisplayRects_Full then returns without clearing, and the single
  // preview cell from above would still be there for the loop below.
  compose_cells_.clear();
  GetDisplayRects_Full(compose_cells_, count, frame_.geometry.cell_gap, area);

  const int tol_min = config.stable_tolerance_min;
  std::vector<std::pair<roi_group, int>>& records = compose_records_;
  records.clear();
  for (size_t j = 0; j < compose_cells_.size() && j < preview_infos_.size(); ++j) {
    const preview_group_info& info = preview_infos_[j];
    roi_group& g = preview_groups_[static_cast<size_t>(info.group_index)];
    rect box = g.bbox;
    int tolerance = tol_min;
    if (config.stable_roi && j < prev_compose_groups_.size()) {
      // Last frame's box is looked up by cell number here, not by shared id as in the default
      // layout.
      const rect& reference = prev_compose_groups_[j].first.bbox;
      // A box that moved off last frame's neither holds nor glides: it jumps.
      int held_tolerance = prev_compose_groups_[j].second;
      if (WithinTolerance(box, reference, static_cast<float>(held_tolerance)) ||
          frame_.geometry.RectIntersected2D(box, reference)) {
        // The earlier tolerance is carried on only when HoldOrGlide returns true. After a jump, or
        // when it returns false, the minimum is recorded for the next frame.
        if (frame_.HoldOrGlide(box, reference, held_tolerance)) tolerance = held_tolerance;
      }
    }
    g.bbox = box;
    records.emplace_back(g, tolerance);
    const rect& cell = compose_cells_[j];
    const float scale = std::min({frame_.EnlargeLimit(), cell.width / box.width, cell.height / box.height});
    frame_.fit.LayoutRect(box, cell, kFitFill | kFitCenter, info.highlighted, scale,
                          static_cast<int>(j) < pinned_count ? kIconPin : 0u, -1, -1);
  }
  prev_compose_groups_.swap(records);
}
