// Speaker mode: one person large, with or without the panorama banner below. The view follows a
// pinned person, then a manual choice, then the shown speaker while he is still heard, then the
// voice; small moves are held, larger ones glide, a new person slides in over a number of
// frames, and a new view stays at least a moment.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "LayoutHandler/BufferLayoutHandler.h"
#include "SaturatingCast.h"
#include "LayoutHandler/LayoutGeometry.h"

namespace {

// A newly shown view stays at least this long.
constexpr int64_t kMinViewTimeMs = 300;

// Exact comparison works because an unset view is written as literal zeros; the id plays no part.
bool IsUnset(const rect& r) { return r.x == 0.0f && r.y == 0.0f && r.width == 0.0f && r.height == 0.0f; }

// Returns a pointer into the vector, good only while the vector is unchanged, or null when the id
// is absent.
const rect* FindRect(const std::vector<rect>& rects, int id) {
  for (const rect& r : rects)
    if (r.id == id) return &r;
  return nullptr;
}

float CentreX(const rect& r) { return r.x + r.width * 0.5f; }

// x back into [0, period) after a slide moved it past the seam.
float WrapX(float x, int period) {
  const float p = static_cast<float>(period);
  // One period is added or taken at most, so x must lie within one period of the range: with
  // period 3840, 4000 becomes 160 and -100 becomes 3740.
  if (x >= p) return x - p;
  if (x < 0.0f) return x + p;
  return x;
}

}  // namespace

// An all-zero shown rect makes the next frame a first view, and a counter equal to the total means
// that no slide is running. Without restart_views the view and a running slide go on, and only the
// hold tolerance starts again.
void BufferLayoutHandler::ResetSpeakerModeViews(bool restart_views) {
  speaker_view_.hold_tolerance = user_.stable_tolerance_min;
  if (!restart_views) return;
  speaker_view_.shown = rect{0, 0, 0, 0, -1};
  speaker_view_.target = rect{0, 0, 0, 0, -1};
  speaker_view_.frame_counter = user_.transition_frames;
  speaker_view_.frame_total = user_.transition_frames;
}

roi_pair BufferLayoutHandler::SpeakerFittedView(const rect& r, const rect& area) const {
  // The smallest ratio wins, so the view fits the area on both axes. A 400x600 rect in a 1920x1080
  // area gives 4.8 and 1.8, hence 1.8 unless the enlarge limit is lower. r must have a nonzero
  // width and height.
  const float scale = std::min({EnlargeLimit(), area.width / r.width, area.height / r.height});
  return PreviewRectLayout_MinHeight(r, area, kFitFill | kFitCenter, false, scale);
}

void BufferLayoutHandler::SpeakerModeLayout(bool with_banner) {
  // Top edge of the banner in output pixels. With an output height of 1080, a band of 200, scale 1
  // and a gap of 8, the banner starts at 880 and the person's area is 872 high.
  const float banner_y = static_cast<float>(out_h_) - config_.banner_band.height * output_scale_;
  const rect area = with_banner
                        ? rect{0.0f, 0.0f, static_cast<float>(out_w_), banner_y - static_cast<float>(cell_gap_), -1}
                        : rect{0.0f, 0.0f, static_cast<float>(out_w_), static_cast<float>(out_h_), -1};
  SpeakerModeLayout_Top(area);
  if (with_banner) LayoutSourceRange(SaturatingInt(banner_y));
}

void BufferLayoutHandler::SpeakerModeLayout_Top(const rect& area) {
  SpeakerView& v = speaker_view_;
  // Both lists are refreshed before the choice below reads them. UpdateSpeakers comes before the
  // idle removal, so whoever the voice points at now has a fresh time and is not dropped.
  const rect manual = UpdateManualRects();
  const rect voice = UpdateSpeakers(true, all_rects_);
  RemoveIdleSpeaker(config_.speaker_clear_ms);
  const int64_t now = clock_.NowMs();
  // At least one, since the slide divides by it.
  const int N = std::max(1, config_.transition_frames);
  const int tol_min = config_.stable_tolerance_min;
  const int tol_max = config_.stable_tolerance_max;

  const bool first_view = IsUnset(v.shown);
  if (first_view) {
    // Counter equal to total means no slide, so the first view appears at once.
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
  // Only the first pinned id counts. If that person is not in the picture the pointer is null and
  // the automatic choice takes over.
  const rect* pinned = config_.pin_ids.empty() ? nullptr : FindRect(all_rects_, config_.pin_ids.front());
  if (pinned) {
    cand = *pinned;
    icons = kIconPin;
  } else {
    // Another voice may take over only when the voice has not confirmed the shown person for
    // longer than the clear time. With 2000 ms and a last confirmation at 10000, a new voice is
    // ignored at 11500 and accepted at 12001.
    const bool allowed = first_view || now - v.last_confirm_ms > config_.speaker_clear_ms;
    const auto shown_entry = std::find_if(speakers_.begin(), speakers_.end(),
                                          [&](const time_rect& e) { return e.rect.id == v.shown.id; });
    const rect* shown_now = FindRect(all_rects_, v.shown.id);
    if (manual.id != -1) {
      cand = manual;
    } else if (shown_entry != speakers_.end()) {
      cand = shown_entry->rect;
      // Staying in the list is not enough to renew the confirmation; the voice must point at the
      // shown person.
      if (voice.id == v.shown.id) v.last_confirm_ms = now;
    } else if (voice.id != -1 && allowed) {
      cand = voice;
      v.last_confirm_ms = now;
    } else if (shown_now) {
      cand = *shown_now;
    } else if (!first_view && config_.beamforming) {
      // The shown person has left and no voice may take over yet, so the view stays where it was.
      // It still carries his id, and has_person keeps a name tag off the empty view.
      cand = v.shown;
      has_person = false;
    } else if (all_rects_.empty()) {
      // The early return leaves the view state alone, so a later person is compared with the last
      // view shown.
      LayoutRectUserDefault(area);
      return;
    } else if (first_view) {
      // The lowest id makes the first choice independent of the order of the list.
      cand = *std::min_element(all_rects_.begin(), all_rects_.end(),
                               [](const rect& a, const rect& b) { return a.id < b.id; });
    } else {
      // The person nearest to where the shown one was, around the ring on a 360 panorama.
      const float centre = CentreX(v.shown);
      const float period = static_cast<float>(src_w_);
      float best = 0.0f;
      const rect* nearest = nullptr;
      for (const rect& r : all_rects_) {
        float d = std::fabs(CentreX(r) - centre);
        // Takes the shorter way round: with period 3840, centres at 100 and 3800 are 140 apart,
        // not 3700.
        if (is_360_) d = std::min(d, std::fabs(period - d));
        if (!nearest || d < best) {
          best = d;
          nearest = &r;
        }
      }
      // Never null here, because the empty list was handled above.
      cand = *nearest;
    }
  }

  // Hold against small movements of the same person.
  bool held = false;
  if (config_.stable_roi && v.shown.id == cand.id) {
    if (v.hold_tolerance == 0) v.hold_tolerance = tol_min;
    if (WithinTolerance(cand, v.shown, static_cast<float>(v.hold_tolerance))) {
      cand = v.shown;
      // Each held frame widens the tolerance by one up to the maximum, so a view that has rested
      // longer needs a larger move to shift it. The first frame that is not held falls back to the
      // minimum.
      if (v.hold_tolerance < tol_max) ++v.hold_tolerance;
      held = true;
    }
  }
  if (!held) v.hold_tolerance = tol_min;

  if (!first_view) {
    if (v.frame_total != N) {
      // The number of frames changed. A running slide is put one step before its end, so the next
      // slide frame completes it; otherwise the counter is set to idle for the new total.
      v.frame_counter = v.frame_counter < v.frame_total ? N - 1 : N;
      v.frame_total = N;
    }
    // A running slide goes on to its stored target, and this frame's candidate is ignored until it
    // ends.
    if (v.frame_counter < N) {
      SpeakerSlideFrame(area, now);
      return;
    }
    if (now - v.view_start_ms < kMinViewTimeMs) {
      const rect* shown_now = FindRect(all_rects_, v.shown.id);
      // The pin icon belongs to the pinned person only.
      if (cand.id != v.shown.id) icons &= ~kIconPin;
      // Too early for a change: the candidate is replaced by the shown person at his current
      // position, or by the old view if he is gone.
      cand = shown_now ? *shown_now : v.shown;
    } else {
      const roi_pair pc = SpeakerFittedView(cand, area);
      const roi_pair ps = SpeakerFittedView(v.shown, area);
      // The fitted views are compared, not the raw rects, so two neighbours whose views overlap do
      // not cause a slide. With always_transition a change of id alone decides.
      const bool same = config_.always_transition ? v.shown.id == cand.id
                                                  : RectIntersected2D(pc.src_rect, ps.src_rect);
      if (!same) {
        // The slide's first step is drawn in this same frame, so no frame is left without a view.
        v.frame_counter = 0;
        v.target = cand;
        SpeakerSlideFrame(area, now);
        return;
      }
      cand = BlendTowards(cand, v.shown);
    }
  }

  if (config_.name_tag && has_person && name_lines_.count(cand.id)) {
    if (IsHighlightedSpeaker(cand.id)) icons |= 1u << (kIconNameTagInsideShift + 2);
    else if (FindRect(tracked_rects_, cand.id)) icons |= 1u << (kIconNameTagInsideShift + 1);
    else icons |= 1u << kIconNameTagInsideShift;
  }
  const roi_pair pc = SpeakerFittedView(cand, area);
  LayoutRect(pc.src_rect, pc.dst_rect, kFitFill | kFitCenter, false, pc.scale, icons, -1, -1);
  // The rect is stored before fitting, so next frame's tolerance test compares person rects and
  // the fit is worked out anew.
  v.shown = cand;
}

// Draws one step in which the new view pushes the old one out sideways. The two parts share the
// area in proportion p: at step 3 of 10 the old view keeps 70 percent of its width and the new one
// has 30.
void BufferLayoutHandler::SpeakerSlideFrame(const rect& area, int64_t now) {
  SpeakerView& v = speaker_view_;
  const int N = std::max(1, config_.transition_frames);
  roi_pair pt = SpeakerFittedView(v.target, area);
  roi_pair ps = SpeakerFittedView(v.shown, area);
  // Counted before p is taken, so the first step already moves and the last one reaches exactly 1.
  ++v.frame_counter;
  const float p = static_cast<float>(v.frame_counter) / static_cast<float>(N);

  const float cs = ps.src_rect.x + ps.src_rect.width * 0.5f;
  const float ct = pt.src_rect.x + pt.src_rect.width * 0.5f;
  bool from_right = ct > cs;
  // When the centres are more than half a turn apart, the short way crosses the seam and the side
  // flips. With width 3840, going from 3700 to 100 enters from the right although 100 is smaller.
  if (is_360_ && std::fabs(cs - ct) > static_cast<float>(src_w_ / 2)) from_right = !from_right;

  rect& os = ps.src_rect;
  rect& od = ps.dst_rect;
  rect& ns = pt.src_rect;
  rect& nd = pt.dst_rect;
  if (from_right) {
    // Each x is moved before its width shrinks, because the offset is a share of the full width.
    // With p 0.25 and widths of 1000, the old view shows its columns 250 to 1000 at 0 to 750, and
    // the new one its columns 0 to 250 at 750 to 1000.
    os.x += p * os.width;
    os.width *= 1.0f - p;
    od.width *= 1.0f - p;
    ns.width *= p;
    nd.x += (1.0f - p) * nd.width;
    nd.width *= p;
  } else {
    os.width *= 1.0f - p;
    od.x += p * od.width;
    od.width *= 1.0f - p;
    ns.x += (1.0f - p) * ns.width;
    ns.width *= p;
    nd.width *= p;
  }
  if (is_360_ && src_w_ > 0) {
    os.x = WrapX(os.x, src_w_);
    ns.x = WrapX(ns.x, src_w_);
  }
  LayoutRect(os, od, kFitFill | kFitCenter, false, ps.scale, 0, -1, -1);
  LayoutRect(ns, nd, kFitFill | kFitCenter, false, pt.scale, 0, -1, -1);
  if (v.frame_counter == N) {
    // Until this point shown is still the outgoing view, which each step needs as its start. The
    // minimum viewing time counts from the end of the slide.
    v.shown = v.target;
    v.view_start_ms = now;
    v.has_view_start = true;
  }
}
