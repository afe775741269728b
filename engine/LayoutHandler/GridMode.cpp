// Grid mode with grid merge off: one person per cell, at most nine cells. Pins come first, then
// speakers, then the largest rects; a person keeps last frame's cell, and a cell's crop is held
// while the person moves a little.

#include "LayoutHandler/GridMode.h"

#include <algorithm>

#include "LayoutHandler/CellGeometry.h"
#include "LayoutHandler/SharedLayouts.h"
#include "SaturatingCast.h"
#include "LayoutHandler/InPlaceStableSort.h"
#include "LayoutHandler/InlineVector.h"
#include "LayoutHandler/GridOrdering.h"
#include "LayoutHandler/LayoutGeometry.h"

// Other reset reasons leave the histories alone, so people keep their cells across them.
void GridMode::Reset(LayoutReset reason, const LayoutSettings&) {
  if (reason != LayoutReset::kDisplayMode) return;
  prev_grid_cells_.clear();
  grid_animations_.clear();
  prev_grid_groups_.clear();
}

void GridMode::Layout() {
  if (frame_.config.grid_merge) GridModeLayout_GroupByDistance();
  else GridModeLayout();
}

// Fills ids with indices into all_rects, valid only until that list is reordered: pins, then
// speakers, then the rest in sorted order. At most min(rect count, grid_cell_count) are taken, and
// the taken flags keep one rect from filling two cells.
void GridMode::GetGridLayoutDisplayIds(std::vector<int>& ids, int& pinned_count) {
  ids.clear();
  InPlaceStableSort(frame_.all_rects.begin(), frame_.all_rects.end(), LargerAreaFirst);
  const size_t n = frame_.all_rects.size();
  int remaining = std::min(static_cast<int>(n), frame_.config.grid_cell_count);
  FrameList<unsigned char> taken(n, 0);
  auto take_first = [&](int id) {
    for (size_t i = 0; i < n; ++i)
      if (frame_.all_rects[i].id == id && !taken[i]) {
        taken[i] = true;
        ids.push_back(static_cast<int>(i));
        --remaining;
        return;
      }
  };

  for (int pin : frame_.config.pin_ids) {
    if (remaining <= 0) break;
    take_first(pin);  // a pin listed twice takes one rect
  }
  // Counts the pins that found a rect, not the entries of pin_ids. They hold the first positions,
  // which the sorting and the pin icon rely on.
  pinned_count = static_cast<int>(ids.size());

  // Always called: it advances the speaker list.
  std::vector<time_rect>& candidates = speaker_candidates_;
  candidates.clear();
  frame_.speakers.UpdateManualRectsAndSpeakerRects(true, false, candidates, nullptr, nullptr);
  for (const time_rect& e : candidates) {
    if (remaining <= 0) break;
    take_first(e.rect.id);
  }
  for (size_t i = 0; i < n && remaining > 0; ++i)
    if (!taken[i]) {
      taken[i] = true;
      ids.push_back(static_cast<int>(i));
      --remaining;
    }
}

// Moves unpinned entries back to the cell they had last frame and hands the free cells to the rest
// in list order. With one pin, ids {4, 0, 2, 1} and last frame's cells now at indices {4, 1, 0},
// the result is {4, 1, 0, 2}.
void GridMode::SortGridLayoutDisplayIds(std::vector<int>& ids, int pinned_count) const {
  const size_t pinned = static_cast<size_t>(std::max(0, pinned_count));
  if (pinned >= ids.size()) return;
  // The rects are sorted anew for each frame, so last frame's ids are translated to this frame's
  // indices; -1 marks a person who is gone.
  FrameList<int> prev(prev_grid_cells_.size(), -1);
  for (size_t k = 0; k < prev.size(); ++k)
    for (size_t i = 0; i < frame_.all_rects.size(); ++i)
      if (frame_.all_rects[i].id == prev_grid_cells_[k].first.id) {
        prev[k] = static_cast<int>(i);
        break;
      }

  FrameList<int> result(ids.begin(), ids.end());
  std::fill(result.begin() + static_cast<std::ptrdiff_t>(pinned), result.end(), -1);
  FrameList<int> leftover;
  for (size_t i = pinned; i < ids.size(); ++i) {
    const int a = ids[i];
    if (i > prev.size()) {
      leftover.push_back(a);
      continue;
    }
    bool placed = false;
    // The search starts behind the pins: a person whose old cell now holds a pin is placed like a
    // newcomer.
    for (size_t k = pinned; k < prev.size(); ++k)
      if (prev[k] == a) {
        if (k < result.size()) {
          result[k] = a;
          placed = true;
        }
        break;
      }
    if (!placed) leftover.push_back(a);
  }
  size_t next = 0;
  for (int& slot : result)
    if (slot == -1 && next < leftover.size()) slot = leftover[next++];
  ids.assign(result.begin(), result.end());
}

std::vector<rect> GridMode::GetGridModeDestinationRect(const std::vector<rect>& cells,
                                                       const std::vector<GridCellContent>& groups) {
  std::vector<rect> out;
  GetGridModeDestinationRect(cells, groups, out);
  return out;
}

void GridMode::GetGridModeDestinationRect(const std::vector<rect>& cells, const std::vector<GridCellContent>& groups,
                                          std::vector<rect>& out) {
  out = cells;
  // Moves need exactly one content per cell. With fewer people than cells the plain cells are
  // returned and the stored moves stay as they are.
  if (!frame_.config.grid_animation || cells.size() != groups.size()) return;
  const int L = std::max(1, frame_.config.grid_animation_speed);
  const size_t P = grid_animations_.size();
  grid_next_animations_.clear();
  for (size_t i = 0; i < cells.size(); ++i) {
    const rect& cell = cells[i];
    const auto& [ids, key_id] = groups[i];
    auto found = std::find_if(grid_animations_.begin(), grid_animations_.end(),
                              [&](const grid_animation& a) { return SharesAnyId(a.ids, ids); });
    if (found == grid_animations_.end()) {
      // A new cell grows out of its centre.
      grid_animation a;
      a.from = {cell.x + 0.5f * cell.width, cell.y + 0.5f * cell.height, 2.0f, 2.0f, -1};
      a.to = cell;
      a.frame = 0;
      a.frame_count = L;
      a.easing = grid_animation::kEaseOut;
      a.ids = ids;
      a.key_id = key_id;
      out[i] = a.from;
      grid_next_animations_.push_back(std::move(a));
      continue;
    }
    grid_animation a = *found;
    if (a.frame_count != L) {
      // Keep the share of the move already done when the length changes.
      const float share = a.frame_count > 0 ? static_cast<float>(L) / static_cast<float>(a.frame_count) : 1.0f;
      // Frame 5 of 10 becomes frame 10 of 20, so the cell stays halfway in time.
      a.frame = SaturatingInt(static_cast<float>(a.frame) * share);
      a.frame_count = L;
    }
    a.ids = ids;
    a.key_id = key_id;
    if (P != cells.size()) {
      // current_rect is computed from to and frame, so it must be read before both are
      // overwritten. The new move then starts at the place the old one had reached, without a
      // jump.
      a.from = a.current_rect();
      a.to = cell;
      a.frame = 0;
      out[i] = a.from;
    } else if (a.frame < L) {
      // A running move keeps its old target; the cell passed in replaces it only once the move is
      // finished or the number of cells differs from the number of stored moves.
      ++a.frame;
      out[i] = a.current_rect();
    } else {
      a.to = cell;
      out[i] = cell;
    }
    grid_next_animations_.push_back(std::move(a));
  }
  // The new moves are gathered in a second list because the loop still searches last frame's.
  // Contents that are gone this frame lose their move here.
  grid_animations_.swap(grid_next_animations_);
}

void GridMode::BuildGridCells(int count, bool nine_cell_geometry) {
  const PanoramaGeometry& g = frame_.geometry;
  const rect area{0.0f, 0.0f, static_cast<float>(g.out_w), static_cast<float>(g.out_h), -1};
  grid_cells_.clear();
  if (nine_cell_geometry) GetDisplayRects_9grid_SameSize(grid_cells_, count, g.cell_gap, area);
  else GetDisplayRects_SameSize(grid_cells_, count, g.cell_gap, area);
}

void GridMode::GridModeLayout() {
  const RenderConfig& config = frame_.config;
  int pinned_count = 0;
  GetGridLayoutDisplayIds(grid_ids_, pinned_count);
  SortGridLayoutDisplayIds(grid_ids_, pinned_count);

  const int b = config.grid_cell_count;
  const int n = static_cast<int>(frame_.all_rects.size());
  // Only the first s cells have a person, while b cells are requested even when fewer people are
  // present.
  const int s = std::min({b, n, static_cast<int>(grid_ids_.size())});
  BuildGridCells(b, config.grid_maximum == 9);

  grid_contents_.clear();
  // Only moves read the contents; without them the destinations are the cells themselves.
  for (int i = 0; i < s && config.grid_animation; ++i) {
    const rect& r = frame_.all_rects[static_cast<size_t>(grid_ids_[static_cast<size_t>(i)])];
    grid_contents_.emplace_back(IdSet{r.id}, r.id);
  }
  GetGridModeDestinationRect(grid_cells_, grid_contents_, grid_destinations_);

  const int tol_min = config.stable_tolerance_min;
  grid_records_.clear();
  for (int i = 0; i < s && static_cast<size_t>(i) < grid_destinations_.size(); ++i) {
    const rect r = frame_.all_rects[static_cast<size_t>(grid_ids_[static_cast<size_t>(i)])];
    const bool speaking = config.beamforming && frame_.speakers.IsHighlightedSpeaker(r.id);

    rect shown = r;
    int tolerance = tol_min;
    if (config.stable_roi) {
      auto found = std::find_if(prev_grid_cells_.begin(), prev_grid_cells_.end(),
                                [&](const std::pair<rect, int>& e) { return e.first.id == r.id; });
      if (found != prev_grid_cells_.end()) {
        const rect& p = found->first;
        // A reference into last frame's record, read again after HoldOrGlide so that a tolerance
        // changed by the call carries over into the new record.
        int& k = found->second;
        frame_.HoldOrGlide(shown, p, k);
        tolerance = k;
      }
    }
    // Stores the crop as shown, not as detected, so that the next hold compares with what was laid
    // out.
    grid_records_.emplace_back(shown, tolerance);

    uint32_t icons = i < pinned_count ? kIconPin : 0u;
    if (config.name_tag && frame_.name_lines.count(shown.id)) {
      if (speaking) {
        icons |= 1u << kIconTypeSpeaking;
      } else {
        const bool tracked = std::any_of(frame_.tracked_rects.begin(), frame_.tracked_rects.end(),
                                         [&](const rect& t) { return t.id == shown.id; });
        icons += 1u << (tracked ? kIconTypeTracked : kIconTypeNormal);
      }
    }
    const rect& cell = grid_destinations_[static_cast<size_t>(i)];
    // The tightest limit wins: a 320x240 crop in a 640x360 cell allows 2.0 by width and 1.5 by
    // height, so the scale is at most 1.5.
    const float scale = std::min({frame_.EnlargeLimit(), cell.width / shown.width, cell.height / shown.height});
    frame_.fit.LayoutRect(shown, cell, kFitFill | kFitCenter | kFitEnlarge, speaking, scale, icons, -1, -1);
  }
  // Swapped only after the loop, which still looks up last frame's crops in prev_grid_cells_.
  prev_grid_cells_.swap(grid_records_);

  for (size_t j = static_cast<size_t>(s); j < grid_destinations_.size(); ++j)
    LayoutRectUserDefault(frame_, grid_destinations_[j]);
}
