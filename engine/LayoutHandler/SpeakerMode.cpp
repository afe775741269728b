// Speaker mode: one person large, with or without the panorama banner below. The view follows a
// pinned person, then a manual choice, then the shown speaker while he is still heard, then the
// voice; small moves are held, larger ones glide, a new person slides in over a number of
// frames, and a new view stays at least a moment.

#include "LayoutHandler/SpeakerMode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "LayoutHandler/LayoutGeometry.h"
#include "LayoutHandler/SharedLayouts.h"
#include "SaturatingCast.h"

namespace {

// A newly shown view stays at least this long.
constexpr int64_t kMinViewTimeMs = 300;

// The id is ignored; four zeros are the state that a display-mode reset leaves, and mean that no
// view has been shown yet.
bool IsUnset(const rect& r) { return r.x == 0.0f && r.y == 0.0f && r.width == 0.0f && r.height == 0.0f; }

// The result points into rects, so it is valid only until that vector changes; null means the id
// is absent.
const rect* FindRect(const std::vector<rect>& rects, int id) {
  for (const rect& r : rects)
    if (r.id == id) return &r;
  return nullptr;
}

float CentreX(const rect& r) { return r.x + r.width * 0.5f; }

// x back into [0, period) after a slide moved it past the seam.
float WrapX(float x, int period) {
  // Corrects by a single turn, which suits a value that has left the range by less than one
  // period: 3900 on a ring of 3840 becomes 60.
  const float p = static_cast<float>(period);
  if (x >= p) return x - p;
  if (x < 0.0f) return x + p;
  return x;
}

}  // namespace

// A focus-pattern change keeps everything, other reasons restart the hold tolerance, and only a
// display-mode change forgets the view. A counter equal to its total means that no slide is
// running. The view-start and last-confirm times are kept.
void SpeakerMode::Reset(LayoutReset reason, const LayoutSettings& settings) {
  if (reason == LayoutReset::kFocusPattern) return;
  view_.hold_tolerance = settings.stable_tolerance_min;
  if (reason != LayoutReset::kDisplayMode) return;
  view_.shown = rect{0, 0, 0, 0, -1};
  view_.target = rect{0, 0, 0, 0, -1};
  view_.frame_counter = settings.transition_frames;
  view_.frame_total = settings.transition_frames;
}

roi_pair SpeakerMode::SpeakerFittedView(const rect& r, const rect& area) const {
  const float scale = std::min({frame_.EnlargeLimit(), area.width / r.width, area.height / r.height});
  return frame_.fit.PreviewRectLayout_MinHeight(r, area, kFitFill | kFitCenter, false, scale);
}

void SpeakerMode::SpeakerModeLayout(bool with_banner) {
  const PanoramaGeometry& g = frame_.geometry;
  // For an output height of 1080, a band of 200 at scale 0.5 and a gap of 10, the banner starts at
  // row 980 and the speaker gets rows 0 to 969.
  const float banner_y = static_cast<float>(g.out_h) - frame_.config.banner_band.height * g.output_scale;
  const rect area = with_banner
                        ? rect{0.0f, 0.0f, static_cast<float>(g.out_w), banner_y - static_cast<float>(g.cell_gap), -1}
                        : rect{0.0f, 0.0f, static_cast<float>(g.out_w), static_cast<float>(g.out_h), -1};
  SpeakerModeLayout_Top(area);
  if (with_banner) LayoutSourceRange(frame_, SaturatingInt(banner_y));
}

void SpeakerMode::SpeakerModeLayout_Top(const rect& area) {
  const PanoramaGeometry& g = frame_.geometry;
  const RenderConfig& config = frame_.config;
  SpeakerView& v = view_;
  // Manual choice and voice are updated on each frame, even when a pin or a running slide decides
  // the picture.
  const rect manual = frame_.speakers.UpdateManualRects();
  const rect voice = frame_.speakers.UpdateSpeakers(true, frame_.all_rects);
  frame_.speakers.RemoveIdleSpeaker(config.speaker_clear_ms);
  const int64_t now = frame_.clock.NowMs();
  const int N = std::max(1, config.transition_frames);
  const int tol_min = config.stable_tolerance_min;
  const int tol_max = config.stable_tolerance_max;

  const bool first_view = IsUnset(v.shown);
  if (first_view) {
    v.frame_counter = N;
    v.frame_total = N;
    if (!v.has_view_start) {
      v.has_view_start = true;
      v.view_start_ms = now;
    }
    if (!v.has_last_confirm) {
      v.has_last_confirm = true;
      v.last_confirm_ms = now;
    }
  }

  // The candidate view.
  rect cand{0, 0, 0, 0, -1};
  bool has_person = true;
  uint32_t icons = 0;
  // Only the first pinned id counts. If that person is not among the current rects, the choice
  // goes on as if nobody were pinned.
  const rect* pinned = config.pin_ids.empty() ? nullptr : FindRect(frame_.all_rects, config.pin_ids.front());
  if (pinned) {
    cand = *pinned;
    icons = kIconPin;
  } else {
    // A new voice may take over only when the shown speaker was last confirmed more than
    // speaker_clear_ms ago. With 3000 and a confirmation at 10000, a voice at 12000 has to wait.
    const bool allowed = first_view || now - v.last_confirm_ms > config.speaker_clear_ms;
    const auto shown_entry = std::find_if(frame_.speakers.speakers().begin(), frame_.speakers.speakers().end(),
                                          [&](const time_rect& e) { return e.rect.id == v.shown.id; });
    const rect* shown_now = FindRect(frame_.all_rects, v.shown.id);
    if (manual.id != -1) {
      cand = manual;
    } else if (shown_entry != frame_.speakers.speakers().end()) {
      cand = shown_entry->rect;
      // Staying in the speaker list keeps the view, but only being the current voice renews the
      // confirmation.
      if (voice.id == v.shown.id) v.last_confirm_ms = now;
    } else if (voice.id != -1 && allowed) {
      cand = voice;
      v.last_confirm_ms = now;
    } else if (shown_now) {
      cand = *shown_now;
    } else if (!first_view && config.beamforming) {
      // With beamforming on, the last view stays although its person is gone; has_person then
      // keeps a name tag off it.
      cand = v.shown;
      has_person = false;
    } else if (frame_.all_rects.empty()) {
      LayoutRectUserDefault(frame_, area);
      return;
    } else if (first_view) {
      cand = *std::min_element(frame_.all_rects.begin(), frame_.all_rects.end(),
                               [](const rect& a, const rect& b) { return a.id < b.id; });
    } else {
      // The person nearest to where the shown one was, around the ring on a 360 panorama.
      const float centre = CentreX(v.shown);
      const float period = static_cast<float>(g.src_w);
      float best = 0.0f;
      const rect* nearest = nullptr;
      for (const rect& r : frame_.all_rects) {
        float d = std::fabs(CentreX(r) - centre);
        // On a ring of 3840, centres at 100 and 3800 are 3700 apart directly but 140 across the
        // seam.
        if (g.is_360) d = std::min(d, std::fabs(period - d));
        if (!nearest || d < best) {
          best = d;
          nearest = &r;
        }
      }
      // nearest is set, because an empty list was handled by an earlier branch.
      cand = *nearest;
    }
  }

  // Hold against small movements of the same person.
  bool held = false;
  // Each held frame raises the tolerance by one up to tol_max, so the longer a person keeps still,
  // the larger the move needed to shift the view. The first frame that is not held drops it back
  // to tol_min.
  if (config.stable_roi && v.shown.id == cand.id) {
    if (v.hold_tolerance == 0) v.hold_tolerance = tol_min;
    if (WithinTolerance(cand, v.shown, static_cast<float>(v.hold_tolerance))) {
      cand = v.shown;
      if (v.hold_tolerance < tol_max) ++v.hold_tolerance;
      held = true;
    }
  }
  if (!held) v.hold_tolerance = tol_min;

  if (!first_view) {
    // If the configured length changes during a slide, the slide is finished on this frame: 5 of
    // 20 with a new length of 10 becomes 9, and the slide step makes it 10. A finished slide stays
    // finished.
    if (v.frame_total != N) {
      v.frame_counter = v.frame_counter < v.frame_total ? N - 1 : N;
      v.frame_total = N;
    }
    // A running slide ignores the new candidate; its target was fixed when it began.
    if (v.frame_counter < N) {
      SpeakerSlideFrame(area, now);
      return;
    }
    // A view that is too young keeps its person, at the current position if there is one, else
    // where last shown.
    if (now - v.view_start_ms < kMinViewTimeMs) {
      const rect* shown_now = FindRect(frame_.all_rects, v.shown.id);
      // The pin icon belongs to the pinned person only.
      if (cand.id != v.shown.id) icons &= ~kIconPin;
      cand = shown_now ? *shown_now : v.shown;
    } else {
      // Compared as fitted views, so a different person whose view overlaps the shown one is
      // reached by blending, not by a slide. With always_transition, only the id decides.
      const roi_pair pc = SpeakerFittedView(cand, area);
      const roi_pair ps = SpeakerFittedView(v.shown, area);
      const bool same =
          config.always_transition ? v.shown.id == cand.id : g.RectIntersected2D(pc.src_rect, ps.src_rect);
      if (!same) {
        // The first slide frame is drawn in this same call, so the picture already moves by 1/N.
        // With N of 1 the slide also ends here.
        v.frame_counter = 0;
        v.target = cand;
        SpeakerSlideFrame(area, now);
        return;
      }
      cand = frame_.BlendTowards(cand, v.shown);
    }
  }

  // At most one name-tag bit is set; a highlighted speaker takes precedence over a tracked person,
  // who takes precedence over the plain tag.
  if (config.name_tag && has_person && frame_.name_lines.count(cand.id)) {
    if (frame_.speakers.IsHighlightedSpeaker(cand.id)) icons |= 1u << (kIconNameTagInsideShift + 2);
    else if (FindRect(frame_.tracked_rects, cand.id)) icons |= 1u << (kIconNameTagInsideShift + 1);
    else icons |= 1u << kIconNameTagInsideShift;
  }
  const roi_pair pc = SpeakerFittedView(cand, area);
  frame_.fit.LayoutRect(pc.src_rect, pc.dst_rect, kFitFill | kFitCenter, false, pc.scale, icons, -1, -1);
  // Stores the person's rect, not the fitted view, because the hold test and the blend of the next
  // frame compare it with person rects.
  v.shown = cand;
}

// Draws one step in which the new view pushes the old one out. The two share the area by p, the
// part of the slide already done, and carry no icons.
void SpeakerMode::SpeakerSlideFrame(const rect& area, int64_t now) {
  const PanoramaGeometry& g = frame_.geometry;
  SpeakerView& v = view_;
  const int N = std::max(1, frame_.config.transition_frames);
  roi_pair pt = SpeakerFittedView(v.target, area);
  roi_pair ps = SpeakerFittedView(v.shown, area);
  ++v.frame_counter;
  const float p = static_cast<float>(v.frame_counter) / static_cast<float>(N);

  const float cs = ps.src_rect.x + ps.src_rect.width * 0.5f;
  const float ct = pt.src_rect.x + pt.src_rect.width * 0.5f;
  bool from_right = ct > cs;
  // More than half a ring apart, the short way crosses the seam: from centre 3700 to 100 on 3840,
  // the new view enters from the right although its x is smaller.
  if (g.is_360 && std::fabs(cs - ct) > static_cast<float>(g.src_w / 2)) from_right = !from_right;

  rect& os = ps.src_rect;
  rect& od = ps.dst_rect;
  rect& ns = pt.src_rect;
  rect& nd = pt.dst_rect;
  // At p 0.25 in views 1920 wide, the old one keeps 1440 columns at the left and loses its left
  // quarter, while the new one shows its left quarter in the last 480. Each x must be moved before
  // its width shrinks, since the offsets use the full width.
  if (from_right) {
    os.x += p * os.width;
    os.width *= 1.0f - p;
    od.width *= 1.0f - p;
    ns.width *= p;
    nd.x += (1.0f - p) * nd.width;
    nd.width *= p;
  } else {
    // The mirror case: the old view leaves to the right and the new one enters with its right part
    // first.
    os.width *= 1.0f - p;
    od.x += p * od.width;
    od.width *= 1.0f - p;
    ns.x += (1.0f - p) * ns.width;
    ns.width *= p;
    nd.width *= p;
  }
  if (g.is_360 && g.src_w > 0) {
    os.x = WrapX(os.x, g.src_w);
    ns.x = WrapX(ns.x, g.src_w);
  }
  frame_.fit.LayoutRect(os, od, kFitFill | kFitCenter, false, ps.scale, 0, -1, -1);
  frame_.fit.LayoutRect(ns, nd, kFitFill | kFitCenter, false, pt.scale, 0, -1, -1);
  // The target becomes the shown view as it was when the slide began, and the minimum view time
  // starts now, not at the first slide frame.
  if (v.frame_counter == N) {
    v.shown = v.target;
    v.view_start_ms = now;
    v.has_view_start = true;
  }
}
