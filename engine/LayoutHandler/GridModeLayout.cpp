// Grid mode with grid merge off: one person per cell, at most nine cells. Pins come first, then
// speakers, then the largest rects; a person keeps last frame's cell, and a cell's crop is held
// while the person moves a little.

#include <algorithm>

#include "LayoutHandler/BufferLayoutHandler.h"
#include "SaturatingCast.h"
#include "LayoutHandler/InPlaceStableSort.h"
#include "LayoutHandler/InlineVector.h"
#include "LayoutHandler/GridOrdering.h"
#include "LayoutHandler/LayoutGeometry.h"

namespace {

// A row of `count` cells of cw x ch at y; a short row is centred in the area's width.
void AddRow(std::vector<rect>& cells, const rect& area, int count, float cw, float ch, float m, float y,
            bool centred) {
  // The row is count widths plus the gaps between them. In a width of 1000, two cells of 320 with
  // a gap of 20 take 660, so a centred row starts at 170 and its second cell at 510.
  const float c = static_cast<float>(count);
  const float start = centred ? (area.width - c * cw - (c - 1.0f) * m) * 0.5f : 0.0f;
  for (int k = 0; k < count; ++k)
    cells.push_back({area.x + start + static_cast<float>(k) * (cw + m), area.y + y, cw, ch, -1});
}

// The counts both geometries lay out alike: 1 to 4 and 6. False for the others.
bool AddCommonGridRows(std::vector<rect>& cells, int count, float m, const rect& area) {
  const float W = area.width, H = area.height;
  // The gaps are taken off before dividing, so a full row ends exactly at the area's edge: a width
  // of 1000 with a gap of 20 gives halves of 490 and thirds of 320.
  const float half_w = (W - m) * 0.5f, third_w = (W - 2.0f * m) / 3.0f, half_h = (H - m) * 0.5f;
  switch (count) {
    case 1: AddRow(cells, area, 1, W, H, m, 0.0f, false); return true;
    case 2: AddRow(cells, area, 2, half_w, H, m, 0.0f, false); return true;
    // Three cells use 80 percent of the height, with 10 percent free above and below: for a height
    // of 500 they are 400 high and start at 50.
    case 3: AddRow(cells, area, 3, third_w, 0.8f * H, m, 0.1f * H, false); return true;
    case 4:
      AddRow(cells, area, 2, half_w, half_h, m, 0.0f, false);
      AddRow(cells, area, 2, half_w, half_h, m, half_h + m, false);
      return true;
    case 6:
      AddRow(cells, area, 3, third_w, half_h, m, 0.0f, false);
      AddRow(cells, area, 3, third_w, half_h, m, half_h + m, false);
      return true;
    // Nothing has been added at this point, so the caller can go on with its own rows in the same
    // list.
    default: return false;
  }
}

}  // namespace

void BufferLayoutHandler::ResetGridModeHistory() {
  prev_grid_cells_.clear();
  grid_animations_.clear();
}

// Chooses who is shown, as indices into all_rects_ after sorting it in place. Sorting that list
// again would make the indices point to other people, so the sort happens here, before anything is
// chosen.
void BufferLayoutHandler::GetGridLayoutDisplayIds(std::vector<int>& ids, int& pinned_count) {
  ids.clear();
  InPlaceStableSort(all_rects_.begin(), all_rects_.end(), LargerAreaFirst);
  const size_t n = all_rects_.size();
  int remaining = std::min(static_cast<int>(n), config_.grid_cell_count);
  FrameList<unsigned char> taken(n, 0);
  // Takes the first untaken rect with this id and does nothing when there is none, so an absent
  // pin or speaker uses up no cell.
  auto take_first = [&](int id) {
    for (size_t i = 0; i < n; ++i)
      if (all_rects_[i].id == id && !taken[i]) {
        taken[i] = true;
        ids.push_back(static_cast<int>(i));
        --remaining;
        return;
      }
  };

  for (int pin : config_.pin_ids) {
    if (remaining <= 0) break;
    take_first(pin);  // a pin listed twice takes one rect
  }
  // Later code treats positions below this count as pinned, which holds because the pins are added
  // before anyone else.
  pinned_count = static_cast<int>(ids.size());

  // Always called: it advances the speaker list.
  std::vector<time_rect>& candidates = speaker_candidates_;
  candidates.clear();
  UpdateManualRectsAndSpeakerRects(true, false, candidates, nullptr, nullptr);
  for (const time_rect& e : candidates) {
    if (remaining <= 0) break;
    take_first(e.rect.id);
  }
  // The remaining places go to untaken rects in the sorted order, until the cells or the rects run
  // out.
  for (size_t i = 0; i < n && remaining > 0; ++i)
    if (!taken[i]) {
      taken[i] = true;
      ids.push_back(static_cast<int>(i));
      --remaining;
    }
}

// Decides only the order of the cells, not who is shown: ids holds the same entries before and
// after. Pinned entries do not move.
void BufferLayoutHandler::SortGridLayoutDisplayIds(std::vector<int>& ids, int pinned_count) const {
  const size_t pinned = static_cast<size_t>(std::max(0, pinned_count));
  if (pinned >= ids.size()) return;
  FrameList<int> prev(prev_grid_cells_.size(), -1);
  for (size_t k = 0; k < prev.size(); ++k)
    for (size_t i = 0; i < all_rects_.size(); ++i)
      if (all_rects_[i].id == prev_grid_cells_[k].first.id) {
        prev[k] = static_cast<int>(i);
        break;
      }

  FrameList<int> result(ids.begin(), ids.end());
  // From here on -1 marks a free cell, which is unambiguous because real entries are indices from
  // zero up.
  std::fill(result.begin() + static_cast<std::ptrdiff_t>(pinned), result.end(), -1);
  FrameList<int> leftover;
  for (size_t i = pinned; i < ids.size(); ++i) {
    const int a = ids[i];
    if (i > prev.size()) {
      leftover.push_back(a);
      continue;
    }
    bool placed = false;
    for (size_t k = pinned; k < prev.size(); ++k)
      if (prev[k] == a) {
        // The old cell may lie beyond this frame's list when fewer people are shown; such a person
        // waits for a free cell instead.
        if (k < result.size()) {
          result[k] = a;
          placed = true;
        }
        break;
      }
    if (!placed) leftover.push_back(a);
  }
  size_t next = 0;
  // Each placed person fills one cell and everyone else is in leftover, so the gaps and the
  // leftovers match in number.
  for (int& slot : result)
    if (slot == -1 && next < leftover.size()) slot = leftover[next++];
  ids.assign(result.begin(), result.end());
}

void BufferLayoutHandler::GetDisplayRects_9grid_SameSize(std::vector<rect>& cells, int count, int margin,
                                                          rect area) {
  // Returns before the clear, so a count outside 1 to 9 leaves the caller's list as it was.
  if (count < 1 || count > 9) return;
  cells.clear();
  const float m = static_cast<float>(margin);
  if (AddCommonGridRows(cells, count, m, area)) return;
  const float third_w = (area.width - 2.0f * m) / 3.0f;
  // Five cells keep the width of a third in both rows: three on top and two centred below.
  if (count == 5) {
    const float half_h = (area.height - m) * 0.5f;
    AddRow(cells, area, 3, third_w, half_h, m, 0.0f, false);
    AddRow(cells, area, 2, third_w, half_h, m, half_h + m, true);
    return;
  }
  // 7 to 9: three rows of thirds, the last one centred when short.
  const float third_h = (area.height - 2.0f * m) / 3.0f;
  AddRow(cells, area, 3, third_w, third_h, m, 0.0f, false);
  AddRow(cells, area, 3, third_w, third_h, m, third_h + m, false);
  // The last row takes what six cells leave over: one for 7, two for 8, three for 9. With a height
  // of 620 and a gap of 10 the rows are 200 high, so this one starts at 420.
  AddRow(cells, area, count - 6, third_w, third_h, m, 2.0f * (third_h + m), count < 9);
}

void BufferLayoutHandler::GetDisplayRects_SameSize(std::vector<rect>& cells, int count, int margin, rect area) {
  if (count < 1 || count > 8) return;
  cells.clear();
  const float m = static_cast<float>(margin);
  if (AddCommonGridRows(cells, count, m, area)) return;
  const float half_h = (area.height - m) * 0.5f;
  if (count == 5) {
    const float third_w = (area.width - 2.0f * m) / 3.0f;
    // The reverse of the nine-cell geometry: the short row of two is on top and the full row of
    // three below.
    AddRow(cells, area, 2, third_w, half_h, m, 0.0f, true);
    AddRow(cells, area, 3, third_w, half_h, m, half_h + m, false);
    return;
  }
  // 7 and 8: quarters, three of them centred on top for 7.
  const float quarter_w = (area.width - 3.0f * m) * 0.25f;
  // Seven gives three cells on top and eight gives four. With a width of 1000 and a gap of 20 a
  // cell is 235 wide, so the centred three start at 127.5.
  AddRow(cells, area, count - 4, quarter_w, half_h, m, 0.0f, count == 7);
  AddRow(cells, area, 4, quarter_w, half_h, m, half_h + m, false);
}

// Not a plain query: it goes through the overload below and advances the stored moves, so a second
// call in one frame moves the cells a second step.
std::vector<rect> BufferLayoutHandler::GetGridModeDestinationRect(const std::vector<rect>& cells,
                                                                  const std::vector<GridCellContent>& groups) {
  std::vector<rect> out;
  GetGridModeDestinationRect(cells, groups, out);
  return out;
}

// Keeps one move per cell and finds it again by a shared rect id, not by cell number, so a move
// follows its people when they change cells.
void BufferLayoutHandler::GetGridModeDestinationRect(const std::vector<rect>& cells,
                                                     const std::vector<GridCellContent>& groups,
                                                     std::vector<rect>& out) {
  out = cells;
  if (!config_.grid_animation || cells.size() != groups.size()) return;
  // A speed of zero or less counts as one frame, which keeps the divisor of the progress positive.
  const int L = std::max(1, config_.grid_animation_speed);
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
      // The start is a 2x2 rect whose corner is at the middle of the cell: a cell of 960x540 at
      // the origin grows from 480, 270.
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
      a.frame = SaturatingInt(static_cast<float>(a.frame) * share);
      a.frame_count = L;
    }
    a.ids = ids;
    a.key_id = key_id;
    // A different number of cells means new geometry, so each known content starts a fresh move
    // from where it is now. The easing it already has is kept.
    if (P != cells.size()) {
      a.from = a.current_rect();
      a.to = cell;
      a.frame = 0;
      out[i] = a.from;
    } else if (a.frame < L) {
      ++a.frame;
      out[i] = a.current_rect();
    } else {
      // A finished move takes over the given cell at once, so its target is current when the next
      // move begins from it.
      a.to = cell;
      out[i] = cell;
    }
    grid_next_animations_.push_back(std::move(a));
  }
  grid_animations_.swap(grid_next_animations_);
}

void BufferLayoutHandler::BuildGridCells(int count, bool nine_cell_geometry) {
  const rect area{0.0f, 0.0f, static_cast<float>(out_w_), static_cast<float>(out_h_), -1};
  // Needed although the geometry functions clear too: they return early for a count out of range,
  // and the previous frame's cells would remain.
  grid_cells_.clear();
  if (nine_cell_geometry) GetDisplayRects_9grid_SameSize(grid_cells_, count, cell_gap_, area);
  else GetDisplayRects_SameSize(grid_cells_, count, cell_gap_, area);
}

// The order matters: choosing sorts all_rects_ and yields indices into it, and the sorting by cell
// needs those indices. The crop hold then reads prev_grid_cells_, which is replaced only at the
// end.
void BufferLayoutHandler::GridModeLayout() {
  int pinned_count = 0;
  GetGridLayoutDisplayIds(grid_ids_, pinned_count);
  SortGridLayoutDisplayIds(grid_ids_, pinned_count);

  const int b = config_.grid_cell_count;
  const int n = static_cast<int>(all_rects_.size());
  const int s = std::min({b, n, static_cast<int>(grid_ids_.size())});
  BuildGridCells(b, config_.grid_maximum == 9);

  grid_contents_.clear();
  // Only moves read the contents; without them the destinations are the cells themselves.
  for (int i = 0; i < s && config_.grid_animation; ++i) {
    const rect& r = all_rects_[static_cast<size_t>(grid_ids_[static_cast<size_t>(i)])];
    grid_contents_.emplace_back(IdSet{r.id}, r.id);
  }
  GetGridModeDestinationRect(grid_cells_, grid_contents_, grid_destinations_);

  const int tol_min = config_.stable_tolerance_min;
  grid_records_.clear();
  for (int i = 0; i < s && static_cast<size_t>(i) < grid_destinations_.size(); ++i) {
    const rect r = all_rects_[static_cast<size_t>(grid_ids_[static_cast<size_t>(i)])];
    const bool speaking = config_.beamforming && IsHighlightedSpeaker(r.id);

    rect shown = r;
    // A person without a record from last frame starts with the smallest tolerance and the
    // detected rect.
    int tolerance = tol_min;
    if (config_.stable_roi) {
      auto found = std::find_if(prev_grid_cells_.begin(), prev_grid_cells_.end(),
                                [&](const std::pair<rect, int>& e) { return e.first.id == r.id; });
      if (found != prev_grid_cells_.end()) {
        const rect& p = found->first;
        int& k = found->second;
        HoldOrGlide(shown, p, k);
        tolerance = k;
      }
    }
    // Recorded in cell order, since the position in this list is the cell that
    // SortGridLayoutDisplayIds gives back next frame.
    grid_records_.emplace_back(shown, tolerance);

    uint32_t icons = i < pinned_count ? kIconPin : 0u;
    if (config_.name_tag && name_lines_.count(shown.id)) {
      if (speaking) {
        icons |= 1u << kIconTypeSpeaking;
      } else {
        const bool tracked = std::any_of(tracked_rects_.begin(), tracked_rects_.end(),
                                         [&](const rect& t) { return t.id == shown.id; });
        icons += 1u << (tracked ? kIconTypeTracked : kIconTypeNormal);
      }
    }
    const rect& cell = grid_destinations_[static_cast<size_t>(i)];
    // The smaller of the width and height ratios lets the whole crop fit the cell, and
    // EnlargeLimit caps it for small crops.
    const float scale = std::min({EnlargeLimit(), cell.width / shown.width, cell.height / shown.height});
    LayoutRect(shown, cell, kFitFill | kFitCenter | kFitEnlarge, speaking, scale, icons, -1, -1);
  }
  prev_grid_cells_.swap(grid_records_);

  // Cells beyond the people shown get the default content, so a grid of four with three people
  // still lays out its fourth cell.
  for (size_t j = static_cast<size_t>(s); j < grid_destinations_.size(); ++j)
    LayoutRectUserDefault(grid_destinations_[j]);
}
