// Grid picture-in-picture (a fixed region with one person in a small window) and customize (the
// banner over eight cells by id).

#include <algorithm>
#include <cstdint>

#include "LayoutHandler/BufferLayoutHandler.h"
#include "LayoutHandler/CellGeometry.h"
#include "LayoutHandler/SharedLayouts.h"
#include "SaturatingCast.h"
#include "LayoutHandler/InPlaceStableSort.h"
#include "LayoutHandler/LayoutGeometry.h"

namespace {

const rect* FindId(const std::vector<rect>& rects, int id) {
  for (const rect& r : rects)
    if (r.id == id) return &r;
  return nullptr;
}

// Compares exactly and ignores the id; any change of size or position counts as a different area.
bool SameRect(const rect& a, const rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

void BufferLayoutHandler::ResetPipModeState() {
  pip_focus_rects_.clear();
  pip_focus_tolerance_ = 0;
  pip_focus_id_ = -1;
}

void BufferLayoutHandler::ResetPipFocusId() { pip_focus_id_ = -1; }

void BufferLayoutHandler::ResetCustomizeModeHistory() { customize_prev_rects_.clear(); }

// Fills the output with the fixed region and puts one person in the bottom right corner. The
// person is the pinned one, then the voice, then the manual choice, then whoever was last chosen
// by voice or hand, and finally the one with the highest id.
void BufferLayoutHandler::GridPIPLayout() {
  // A copy, so sorting leaves the shared list alone. The focus pointers point into it, so it must
  // not change after the sort.
  grid_rects_ = frame_.all_rects;
  std::vector<rect>& rects = grid_rects_;
  InPlaceStableSort(rects.begin(), rects.end(), [](const rect& a, const rect& b) { return a.id > b.id; });

  const rect* focus = nullptr;
  uint32_t icons = 0;
  if (!frame_.config.pin_ids.empty()) {
    focus = FindId(rects, frame_.config.pin_ids.front());
    if (focus) icons = kIconPin;
  }
  frame_.speakers.RemoveIdleSpeaker(frame_.config.speaker_clear_ms);
  const rect voice = frame_.speakers.UpdateSpeakers(true, rects);
  if (!focus && !rects.empty()) {
    // The id is remembered so that the window stays with this person once he falls silent. A
    // pinned person does not change it.
    if (voice.id != -1 && (focus = FindId(rects, voice.id))) pip_focus_id_ = voice.id;
    // Called even when the voice has already decided, which keeps the manual list current.
    const rect manual = frame_.speakers.UpdateManualRects();
    if (!focus && manual.id != -1 && (focus = FindId(rects, manual.id))) pip_focus_id_ = manual.id;
    if (!focus) focus = FindId(rects, pip_focus_id_);
  }

  const float OW = static_cast<float>(frame_.geometry.out_w);
  const float OH = static_cast<float>(frame_.geometry.out_h);
  const rect main_dst{0.0f, 0.0f, OW, OH, -1};
  if (frame_.config.has_pip_fixed_rect) {
    rect src = frame_.config.pip_fixed_rect;
    if (frame_.geometry.is_360) {
      // The fixed region moves with the base position and is wrapped once: with width 3840, a sum
      // of 4000 becomes 160.
      src.x += static_cast<float>(frame_.config.base_x);
      if (SaturatingInt(src.x) >= frame_.geometry.src_w) src.x -= static_cast<float>(frame_.geometry.src_w);
    }
    const float scale = std::min({frame_.EnlargeLimit(), OW / src.width, OH / src.height});
    frame_.fit.LayoutRect(src, main_dst, kFitFill | kFitCenter, false, scale, 0, -1, 12);
  } else {
    LayoutRectUserDefault(frame_, main_dst);
  }

  // Checked after the main picture is drawn, so an empty room still shows it. Forgetting the old
  // rect keeps a returning person from being held at his former place.
  if (rects.empty()) {
    pip_focus_rects_.clear();
    return;
  }
  rect r = focus ? *focus : rects.front();

  const int tol_min = frame_.config.stable_tolerance_min;
  if (frame_.config.stable_roi) {
    // Only the same person is held or glided; a new one takes his own rect at once, with the
    // minimum tolerance.
    if (!pip_focus_rects_.empty() && pip_focus_rects_.front().id == r.id) {
      const rect e = pip_focus_rects_.front();
      // Seam-aware, so that a person crossing the seam does not sweep the window across the room.
      int t = pip_focus_tolerance_;
      frame_.HoldOrGlide(r, e, t);
      pip_focus_tolerance_ = t;
    } else {
      pip_focus_tolerance_ = tol_min;
    }
    // Records the rect that is drawn below, so the next frame is compared with what was shown.
    pip_focus_rects_.assign(1, r);
  } else {
    pip_focus_rects_.clear();
  }

  const float f = frame_.config.pip_factor;
  // A factor of 0.25 on a 1920x1080 output gives a 480x270 window at 1440, 810.
  const rect dst{OW - f * OW, OH - f * OH, f * OW, f * OH, -1};
  const bool speaking = frame_.speakers.IsHighlightedSpeaker(r.id);
  if (frame_.config.name_tag && frame_.name_lines.count(r.id)) {
    if (speaking) {
      icons += 1u << kIconTypeSpeaking;
    } else {
      icons += 1u << kIconTypeNormal;
      if (FindId(frame_.tracked_rects, r.id)) icons += 1u << kIconTypeNormal;
    }
  }
  const float scale = std::min({frame_.EnlargeLimit(), dst.width / r.width, dst.height / r.height});
  frame_.fit.LayoutRect(r, dst, kFitFill | kFitCenter | kFitEnlarge, speaking, scale, icons, -1, -1);
}

void BufferLayoutHandler::CustomizeModeLayout() {
  // Must come before the cells are drawn, because they read the speaker highlights.
  frame_.speakers.UpdateSpeakers(true, frame_.all_rects);
  LayoutSourceRange(frame_, 0);
  const float banner_h = frame_.config.banner_band.height * frame_.geometry.output_scale;
  const float gap = static_cast<float>(frame_.geometry.cell_gap);
  // With a banner of 200, a gap of 8 and an output height of 1080, the cells start at 208 and have
  // 872 rows.
  CustomizeModeLayout_Bottom(rect{0.0f, banner_h + gap, static_cast<float>(frame_.geometry.out_w),
                                  static_cast<float>(frame_.geometry.out_h) - banner_h - gap, -1});
}

void BufferLayoutHandler::CustomizeModeLayout_Bottom(const rect& area) {
  // Cells built for another output size would clip people or leave part of the picture empty.
  if (customize_cells_.empty() || !SameRect(area, customize_cells_area_)) {
    customize_cells_.clear();
    GetDisplayRects_SameSize(customize_cells_, 8, frame_.geometry.cell_gap, area);
    customize_cells_area_ = area;
  }
  // A cell belongs to a rank by id, so people keep their cells while the same people are present.
  // This reorders the shared list itself, which later readers in the frame will see.
  InPlaceStableSort(frame_.all_rects.begin(), frame_.all_rects.end(), [](const rect& a, const rect& b) { return a.id < b.id; });
  // People beyond the number of cells, those with the highest ids, are not drawn.
  const size_t n = std::min(customize_cells_.size(), frame_.all_rects.size());

  const int tol_min = frame_.config.stable_tolerance_min;
  // This frame's records go into a second list because the previous ones are still searched in the
  // loop.
  grid_records_.clear();
  for (size_t j = 0; j < n; ++j) {
    rect g = frame_.all_rects[j];
    const bool speaking = frame_.speakers.IsHighlightedSpeaker(g.id);
    if (frame_.config.stable_roi) {
      auto found = std::find_if(customize_prev_rects_.begin(), customize_prev_rects_.end(),
                                [&](const std::pair<rect, int>& e) { return e.first.id == g.id; });
      // A person without a record starts at the minimum tolerance and at his own rect.
      int t = tol_min;
      if (found != customize_prev_rects_.end()) {
        const rect& e = found->first;
        t = found->second;
        frame_.HoldOrGlide(g, e, t);
      }
      grid_records_.emplace_back(g, t);
    }
    const rect& cell = customize_cells_[j];
    const float scale = std::min({frame_.EnlargeLimit(), cell.width / g.width, cell.height / g.height});
    frame_.fit.LayoutRect(g, cell, kFitFill | kFitCenter | kFitEnlarge, speaking, scale, 0, -1, -1);
  }
  // Only people drawn in this frame have a record, so those who left are forgotten. With
  // stable_roi off the new list is empty and the history goes with it.
  customize_prev_rects_.swap(grid_records_);
  // Cells without a person show the user's default region, so no part of the grid stays empty.
  for (size_t j = n; j < customize_cells_.size(); ++j) LayoutRectUserDefault(frame_, customize_cells_[j]);
}
