// Grid picture-in-picture: a fixed region with one person in a small window.

#include "LayoutHandler/GridPipMode.h"

#include <algorithm>
#include <cstdint>

#include "LayoutHandler/InPlaceStableSort.h"
#include "LayoutHandler/SharedLayouts.h"
#include "SaturatingCast.h"

namespace {

const rect* FindId(const std::vector<rect>& rects, int id) {
  for (const rect& r : rects)
    if (r.id == id) return &r;
  return nullptr;
}

}  // namespace

void GridPipMode::Reset(LayoutReset reason, const LayoutSettings&) {
  if (reason == LayoutReset::kDisplayMode) {
    pip_focus_rects_.clear();
    pip_focus_tolerance_ = 0;
  }
  if (reason != LayoutReset::kFocusPattern) pip_focus_id_ = -1;
}

void GridPipMode::GridPIPLayout() {
  const RenderConfig& config = frame_.config;
  rects_ = frame_.all_rects;
  std::vector<rect>& rects = rects_;
  InPlaceStableSort(rects.begin(), rects.end(), [](const rect& a, const rect& b) { return a.id > b.id; });

  const rect* focus = nullptr;
  uint32_t icons = 0;
  if (!config.pin_ids.empty()) {
    focus = FindId(rects, config.pin_ids.front());
    if (focus) icons = kIconPin;
  }
  frame_.speakers.RemoveIdleSpeaker(config.speaker_clear_ms);
  const rect voice = frame_.speakers.UpdateSpeakers(true, rects);
  if (!focus && !rects.empty()) {
    if (voice.id != -1 && (focus = FindId(rects, voice.id))) pip_focus_id_ = voice.id;
    const rect manual = frame_.speakers.UpdateManualRects();
    if (!focus && manual.id != -1 && (focus = FindId(rects, manual.id))) pip_focus_id_ = manual.id;
    if (!focus) focus = FindId(rects, pip_focus_id_);
  }

  const float OW = static_cast<float>(frame_.geometry.out_w);
  const float OH = static_cast<float>(frame_.geometry.out_h);
  const rect main_dst{0.0f, 0.0f, OW, OH, -1};
  if (config.has_pip_fixed_rect) {
    const PanoramaGeometry& g = frame_.geometry;
    rect src = config.pip_fixed_rect;
    if (g.is_360) {
      src.x += static_cast<float>(config.base_x);
      if (SaturatingInt(src.x) >= g.src_w) src.x -= static_cast<float>(g.src_w);
    }
    const float scale = std::min({frame_.EnlargeLimit(), OW / src.width, OH / src.height});
    frame_.fit.LayoutRect(src, main_dst, kFitFill | kFitCenter, false, scale, 0, -1, 12);
  } else {
    LayoutRectUserDefault(frame_, main_dst);
  }

  if (rects.empty()) {
    pip_focus_rects_.clear();
    return;
  }
  rect r = focus ? *focus : rects.front();

  const int tol_min = config.stable_tolerance_min;
  if (config.stable_roi) {
    if (!pip_focus_rects_.empty() && pip_focus_rects_.front().id == r.id) {
      const rect e = pip_focus_rects_.front();
      // Seam-aware, so that a person crossing the seam does not sweep the window across the room.
      int t = pip_focus_tolerance_;
      frame_.HoldOrGlide(r, e, t);
      pip_focus_tolerance_ = t;
    } else {
      pip_focus_tolerance_ = tol_min;
    }
    pip_focus_rects_.assign(1, r);
  } else {
    pip_focus_rects_.clear();
  }

  const float f = config.pip_factor;
  const rect dst{OW - f * OW, OH - f * OH, f * OW, f * OH, -1};
  const bool speaking = frame_.speakers.IsHighlightedSpeaker(r.id);
  if (config.name_tag && frame_.name_lines.count(r.id)) {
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
