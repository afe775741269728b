// Customize mode: the banner over eight equal cells of people by id.

#include "LayoutHandler/CustomizeMode.h"

#include <algorithm>

#include "LayoutHandler/CellGeometry.h"
#include "LayoutHandler/InPlaceStableSort.h"
#include "LayoutHandler/SharedLayouts.h"

namespace {

// Floats are compared exactly, and the id is left out because it says nothing about the area.
bool SameRect(const rect& a, const rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

void CustomizeMode::Reset(LayoutReset reason, const LayoutSettings&) {
  // The cells survive a reset, since they are tied to the area and not to the people shown.
  if (reason == LayoutReset::kDisplayMode) customize_prev_rects_.clear();
}

void CustomizeMode::CustomizeModeLayout() {
  // Comes before the bottom layout, which asks frame_.speakers whether each person is highlighted.
  frame_.speakers.UpdateSpeakers(true, frame_.all_rects);
  LayoutSourceRange(frame_, 0);
  CustomizeModeLayout_Bottom(AreaBelowBanner(frame_));
}

void CustomizeMode::CustomizeModeLayout_Bottom(const rect& area) {
  // Cells built for another output size would clip people or leave part of the picture empty.
  if (customize_cells_.empty() || !SameRect(area, customize_cells_area_)) {
    customize_cells_.clear();
    GetDisplayRects_SameSize(customize_cells_, 8, frame_.geometry.cell_gap, area);
    customize_cells_area_ = area;
  }
  // This reorders the frame's own list, so whatever reads all_rects later sees id order. A person
  // keeps the same cell as long as the set of ids stays the same.
  InPlaceStableSort(frame_.all_rects.begin(), frame_.all_rects.end(),
                    [](const rect& a, const rect& b) { return a.id < b.id; });
  // With eight cells and ten people, n is 8 and the two highest ids get no cell; with three
  // people, n is 3 and cells 3 to 7 take the default picture.
  const size_t n = std::min(customize_cells_.size(), frame_.all_rects.size());

  const int tol_min = frame_.config.stable_tolerance_min;
  records_.clear();
  for (size_t j = 0; j < n; ++j) {
    rect g = frame_.all_rects[j];
    const bool speaking = frame_.speakers.IsHighlightedSpeaker(g.id);
    // With stable_roi off, records_ stays empty, so the swap below also drops the history.
    if (frame_.config.stable_roi) {
      auto found = std::find_if(customize_prev_rects_.begin(), customize_prev_rects_.end(),
                                [&](const std::pair<rect, int>& e) { return e.first.id == g.id; });
      int t = tol_min;
      if (found != customize_prev_rects_.end()) {
        const rect& e = found->first;
        t = found->second;
        frame_.HoldOrGlide(g, e, t);
      }
      records_.emplace_back(g, t);
    }
    const rect& cell = customize_cells_[j];
    // The tighter side decides: a 100x200 person in a 400x300 cell gives 4 and 1.5, so 1.5 unless
    // the enlarge limit is lower.
    const float scale = std::min({frame_.EnlargeLimit(), cell.width / g.width, cell.height / g.height});
    frame_.fit.LayoutRect(g, cell, kFitFill | kFitCenter | kFitEnlarge, speaking, scale, 0, -1, -1);
  }
  // This frame's records become the next frame's history, so ids that were not laid out are
  // forgotten.
  customize_prev_rects_.swap(records_);
  for (size_t j = n; j < customize_cells_.size(); ++j) LayoutRectUserDefault(frame_, customize_cells_[j]);
}
