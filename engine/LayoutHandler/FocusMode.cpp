// Focus mode: the dispatch by focus pattern, pattern 1 on the fixed rect, and the voice-centred
// focus helpers.

#include "LayoutHandler/FocusMode.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "LayoutHandler/SharedLayouts.h"
#include "SaturatingCast.h"
#include "LayoutHandler/InlineVector.h"
#include "LayoutHandler/LayoutGeometry.h"

namespace {

// Rect type of the focus region's pair.
constexpr Ketrel_RectType kFocusRectType = 11;

}  // namespace

// A focus-pattern change keeps both centres. The followed voice angle is not cleared for any
// reason; GetFocusCenterX checks it against the current voices before using it.
void FocusMode::Reset(LayoutReset reason, const LayoutSettings&) {
  if (reason != LayoutReset::kFocusPattern) focus_voice_center_x_ = -1;
  if (reason == LayoutReset::kDisplayMode) focus_center_x_ = -1;
  auto_fit_.Reset(reason);
}

void FocusMode::Layout() {
  switch (frame_.config.focus_pattern) {
    case 1: FocusModeLayout(); break;
    case 2: auto_fit_.FocusAutoFitLayout_AudioFit(); break;
    case 3: auto_fit_.FocusAutoFitLayout_BodyFit(); break;
    default: break;
  }
}

float FocusMode::GetMinScaleWithScaleUpperBound(const rect& a, const rect& b) const {
  // Fits a inside b by the tighter side, so a needs a width and height above zero.
  return std::min({frame_.EnlargeLimit(), b.height / a.height, b.width / a.width});
}

void FocusMode::FocusModeLayout() {
  const PanoramaGeometry& g = frame_.geometry;
  if (!frame_.config.has_focus_fixed_rect) {
    LayoutCenteredPanorama(frame_);
    return;
  }
  rect r = frame_.config.focus_fixed_rect;
  if (g.is_360 && g.src_w > 0) {
    // The rect is relative to the base position; bring it back into [0, W).
    const float period = static_cast<float>(g.src_w);
    // With a 3840 wide source, base 3000 and rect x 1500, the sum 4500 comes back to 660. One
    // period is added or taken off, which covers an x less than one turn outside the range.
    r.x += static_cast<float>(WrappedBaseX(frame_));
    if (SaturatingInt(r.x) >= g.src_w) r.x -= period;
    else if (SaturatingInt(r.x) < 0) r.x += period;
  }
  FocusModeLayout_OneRect(r);
}

void FocusMode::FocusModeLayout_OneRect(const rect& r) {
  const rect dst{0.0f, 0.0f, static_cast<float>(frame_.geometry.out_w), static_cast<float>(frame_.geometry.out_h), -1};
  // A 960x720 rect on a 1920x1080 output gives 2 by width and 1.5 by height, so 1.5 unless the
  // enlarge limit is lower.
  const float scale = std::min({frame_.EnlargeLimit(), dst.width / r.width, dst.height / r.height});
  frame_.fit.LayoutRect(r, dst, kFitFill | kFitCenter, false, scale, 0, -1, kFocusRectType);
}

void FocusMode::FocusModeLayout_CenterPosition() {
  const PanoramaGeometry& g = frame_.geometry;
  const float W = static_cast<float>(g.out_w);
  const float H = static_cast<float>(g.out_h);
  const float pw = static_cast<float>(g.src_w);
  const float ph = static_cast<float>(g.src_h);
  const float cw0 = static_cast<float>(frame_.config.manual_pan_width);
  const float ch0 = static_cast<float>(frame_.config.manual_pan_height);
  if (!(cw0 > 0.0f && ch0 > 0.0f)) return;  // no crop of that size

  // Widens the requested crop to the output's shape without cutting any of it. For a 1920x1080
  // output, 960x720 starts at d = 2, which would need 1440 lines, so d becomes 1.5 and the crop
  // 1280x720. A 960x400 crop keeps d = 2 and grows to 960x540.
  float d = W / cw0;
  float cw = cw0, ch = 0.0f;
  if (d * ch0 > H) {
    d = H / ch0;
    cw = W / d;
    ch = ch0;
  } else {
    ch = H / d;
  }

  // Passes the widened width, since that is the room a group of voices has.
  const int cx = GetFocusCenterX(cw);
  float x = static_cast<float>(cx) - 0.5f * cw;
  // On a 360 source a crop may start before the seam: centre 200 with width 1280 gives x = -440,
  // which becomes 3400 on a 3840 wide source.
  if (g.is_360 && SaturatingInt(x) < 0) {
    x += pw;
  } else {
    x = std::max(0.0f, x);
    if (x + cw > pw) x = pw - cw;
    // The second clamp is for a crop wider than the source: 1000 - 1280 gives -280, and x returns
    // to 0.
    x = std::max(0.0f, x);
  }
  const float y = ph * 0.5f - ch * 0.5f;
  const float top = std::max(0.0f, y);
  // When the crop is taller than the source, the full height is used and dst y moves down to
  // centre it: 600 lines at d = 1.5 on a 1080 high output start at 540 - 450 = 90.
  const float src_h = ch > ph ? ph : ch;

  roi_pair pair;
  pair.src_rect = rect{x, top, cw, src_h, -1};
  pair.dst_rect = rect{W * 0.5f - d * cw * 0.5f, H * 0.5f - src_h * d * 0.5f, W, H, -1};
  pair.scale = d;
  frame_.main_set.rois.push_back(pair);
  frame_.fit.PushToLayoutBuffer(frame_.main_set, 0, kOutputDisplayView);
}

int FocusMode::GetFocusCenterX(float width) {
  const RenderConfig& config = frame_.config;
  int result = config.manual_pan_center;
  if (!config.beamforming) {
    // The manual centre is returned unsmoothed, but is stored so that smoothing starts from it
    // once beamforming is on.
    focus_center_x_ = result;
    return result;
  }
  frame_.speakers.UpdateSpeakers(true, frame_.all_rects);
  frame_.speakers.RemoveIdleSpeaker(config.speaker_clear_ms);

  FrameList<int> voices;
  if (config.voice_angle != INT_MAX) voices.push_back(config.voice_angle);
  if (!voices.empty()) {
    const PanoramaGeometry& g = frame_.geometry;
    auto at = std::find(voices.begin(), voices.end(), focus_voice_angle_);
    // Stays with the angle followed so far while it is still among the voices, and otherwise
    // changes to the first one.
    if (focus_voice_angle_ == INT_MAX || at == voices.end()) {
      focus_voice_angle_ = voices.front();
      at = voices.begin();
    }
    const int n = static_cast<int>(voices.size());
    const int first = static_cast<int>(at - voices.begin());
    roi_group group;
    g.AddToGroup(group, frame_.speakers.GetRectFromVoicePosition(voices[static_cast<size_t>(first)], frame_.all_rects));
    // Widen by the neighbouring directions, the narrower side first, while the box stays
    // narrower than the crop.
    FrameList<unsigned char> used(static_cast<size_t>(n), 0);
    used[static_cast<size_t>(first)] = true;
    int left = first, right = first;
    auto neighbour = [&](int i, int step) {
      int j = i + step;
      // On a circle the ends meet: from index 0 a step of -1 gives n - 1. The used flags then stop
      // the two sides from taking the same direction twice.
      if (g.is_360) j = (j + n) % n;
      return j >= 0 && j < n && !used[static_cast<size_t>(j)] ? j : -1;
    };
    auto estimate = [&](const rect& r) {
      // The estimate works on a copy, so the rect passed to AddToGroup later is the one that was
      // looked up.
      rect probe = r;
      return g.is_360 ? group.estimated_bb_add_rect_360(probe, g.src_w) : group.estimated_bb_add_rect(probe);
    };
    for (;;) {
      const int l = neighbour(left, -1), r = neighbour(right, 1);
      if (l == -1 && r == -1) break;
      const rect left_rect =
          l != -1 ? frame_.speakers.GetRectFromVoicePosition(voices[static_cast<size_t>(l)], frame_.all_rects) : rect{};
      const rect right_rect =
          r != -1 ? frame_.speakers.GetRectFromVoicePosition(voices[static_cast<size_t>(r)], frame_.all_rects) : rect{};
      const float left_w = l != -1 ? estimate(left_rect).width : 0.0f;
      const float right_w = r != -1 ? estimate(right_rect).width : 0.0f;
      // Compares the width of the whole box after each addition; a tie goes to the left.
      const bool take_left = l != -1 && (r == -1 || left_w <= right_w);
      if (!((take_left ? left_w : right_w) < width)) break;
      g.AddToGroup(group, take_left ? left_rect : right_rect);
      used[static_cast<size_t>(take_left ? l : r)] = true;
      (take_left ? left : right) = take_left ? l : r;
    }
    result = SaturatingInt(group.bbox.x + group.bbox.width * 0.5f);
    // Kept for frames without a voice, which reuse this centre instead of jumping back to the
    // manual one.
    focus_voice_center_x_ = result;
  } else if (focus_voice_center_x_ != -1) {
    result = focus_voice_center_x_;
  }

  // A stored -1 means there is no earlier centre, so the first result is taken unsmoothed. With
  // weight 0.2, 1000 and a new 1500 give 1100. A 360 source needs the circular form: a plain
  // half-and-half mean of 3800 and 40 is 1920, the far side of a 3840 wide panorama.
  if (focus_center_x_ != -1) {
    const float w = config.update_weight;
    result = frame_.geometry.is_360
                 ? WeightedValue360(result, focus_center_x_, w, frame_.geometry.src_w)
                 : SaturatingInt((1.0f - w) * static_cast<float>(focus_center_x_) + w * static_cast<float>(result));
  }
  focus_center_x_ = result;
  return result;
}
