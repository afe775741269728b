// Focus mode on a fixed rect, the centred panorama, and the voice-centred focus helpers.

#include <algorithm>
#include <climits>
#include <vector>

#include "LayoutHandler/BufferLayoutHandler.h"
#include "SaturatingCast.h"
#include "LayoutHandler/InlineVector.h"
#include "LayoutHandler/LayoutGeometry.h"

namespace {

// Rect type of the focus region's pair.
constexpr Ketrel_RectType kFocusRectType = 11;

}  // namespace

// The voice centre is dropped on each call, the smoothed centre just on a display-mode change, so
// that otherwise the picture glides on from where it was.
void BufferLayoutHandler::ResetFocusVoiceFollowState(bool display_mode_changed) {
  focus_voice_center_x_ = -1;
  if (display_mode_changed) focus_center_x_ = -1;
}

int BufferLayoutHandler::WrappedBaseX() const {
  // Zero is the offset for a flat source, and the width test also keeps the modulo below from
  // dividing by zero.
  if (!is_360_ || src_w_ <= 0) return 0;
  // The stored offset keeps its sign; a negative one is the same direction one turn later.
  const int x = config_.base_x % src_w_;
  // In C++ the remainder takes the sign of the dividend: with width 3840, -200 stays -200 and
  // becomes 3640 here, while 4000 has already become 160.
  return x < 0 ? x + src_w_ : x;
}

// The full source width counted from the wrapped base, so the right edge passes src_w_ whenever
// the offset is not zero; the part beyond is the start of the panorama.
rect BufferLayoutHandler::PanoramaSourceRect() const {
  return rect{static_cast<float>(WrappedBaseX()), 0.0f, static_cast<float>(src_w_), static_cast<float>(src_h_), -1};
}

float BufferLayoutHandler::GetMinScaleWithScaleUpperBound(const rect& a, const rect& b) const {
  // The two ratios fit a into b, and EnlargeLimit caps the result for a small rect.
  return std::min({EnlargeLimit(), b.height / a.height, b.width / a.width});
}

void BufferLayoutHandler::FocusModeLayout() {
  // Without a configured rect the mode still gives a picture, the whole panorama.
  if (!config_.has_focus_fixed_rect) {
    LayoutCenteredPanorama();
    return;
  }
  rect r = config_.focus_fixed_rect;
  if (is_360_ && src_w_ > 0) {
    // The rect is relative to the base position; bring it back into [0, W).
    const float period = static_cast<float>(src_w_);
    // WrappedBaseX is below one turn, so for a rect x within [0, W) a single step back is enough:
    // 3640 + 900 = 4540 becomes 700 with W = 3840.
    r.x += static_cast<float>(WrappedBaseX());
    if (SaturatingInt(r.x) >= src_w_) r.x -= period;
    else if (SaturatingInt(r.x) < 0) r.x += period;
  }
  FocusModeLayout_OneRect(r);
}

void BufferLayoutHandler::FocusModeLayout_OneRect(const rect& r) {
  const rect dst{0.0f, 0.0f, static_cast<float>(out_w_), static_cast<float>(out_h_), -1};
  // A wide rect is limited by width: 1600x400 on 1280x720 gives 0.8 and 1.8, so 0.8, and the
  // kFitCenter flag goes with it.
  const float scale = std::min({EnlargeLimit(), dst.width / r.width, dst.height / r.height});
  LayoutRect(r, dst, kFitFill | kFitCenter, false, scale, 0, -1, kFocusRectType);
}

void BufferLayoutHandler::LayoutCenteredPanorama() {
  // The picture below does not depend on who speaks; these calls keep the speaker state current on
  // frames laid out this way.
  UpdateSpeakers(true, all_rects_);
  RemoveIdleSpeaker(config_.speaker_clear_ms);

  const float W = static_cast<float>(out_w_);
  const float H = static_cast<float>(out_h_);
  const float pw = static_cast<float>(src_w_);
  const float ph = static_cast<float>(src_h_);
  const float s = output_scale_;
  roi_pair pair;
  pair.src_rect = PanoramaSourceRect();
  // Centres the scaled panorama: 3840x1080 at s = 0.5 on a 1920x1080 output starts at x = 960 -
  // 960 = 0 and y = 540 - 270 = 270.
  pair.dst_rect = rect{W * 0.5f - s * pw * 0.5f, H * 0.5f - s * ph * 0.5f, W, H, -1};
  pair.scale = std::min(EnlargeLimit(), s);
  main_set_.rois.push_back(pair);
  PushToLayoutBuffer(main_set_, 0, kOutputDisplayView);
}

void BufferLayoutHandler::FocusModeLayout_CenterPosition() {
  const float W = static_cast<float>(out_w_);
  const float H = static_cast<float>(out_h_);
  const float pw = static_cast<float>(src_w_);
  const float ph = static_cast<float>(src_h_);
  const float cw0 = static_cast<float>(config_.manual_pan_width);
  const float ch0 = static_cast<float>(config_.manual_pan_height);
  // Both sizes are divisors below, so a zero or negative one ends the call before a pair is added.
  if (!(cw0 > 0.0f && ch0 > 0.0f)) return;  // no crop of that size

  float d = W / cw0;
  float cw = cw0, ch = 0.0f;
  // Tests whether the width-based scale makes the requested height too tall. For 1280x720 output
  // and a 640x480 crop, d = 2 needs 960 lines, so d becomes 1.5 and the width grows to 853.3; a
  // 640x300 crop passes and its height grows to 360.
  if (d * ch0 > H) {
    d = H / ch0;
    cw = W / d;
    ch = ch0;
  } else {
    ch = H / d;
  }

  // cw has to be final before this call, because it limits how far the group of voices may widen.
  const int cx = GetFocusCenterX(cw);
  float x = static_cast<float>(cx) - 0.5f * cw;
  // A negative start on a 360 source moves one turn on, so the crop runs across the seam instead
  // of being pushed right: centre 100 and width 800 give -300, then 3540 with a 3840 wide source.
  if (is_360_ && SaturatingInt(x) < 0) {
    x += pw;
  } else {
    x = std::max(0.0f, x);
    if (x + cw > pw) x = pw - cw;
    // Needed after the right-edge clamp, which goes below zero when the crop is wider than the
    // source.
    x = std::max(0.0f, x);
  }
  const float y = ph * 0.5f - ch * 0.5f;
  // A crop taller than the source would start above it; the top is held at 0 and src_h is cut to
  // the source height.
  const float top = std::max(0.0f, y);
  const float src_h = ch > ph ? ph : ch;

  roi_pair pair;
  pair.src_rect = rect{x, top, cw, src_h, -1};
  pair.dst_rect = rect{W * 0.5f - d * cw * 0.5f, H * 0.5f - src_h * d * 0.5f, W, H, -1};
  pair.scale = d;
  main_set_.rois.push_back(pair);
  PushToLayoutBuffer(main_set_, 0, kOutputDisplayView);
}

int BufferLayoutHandler::GetFocusCenterX(float width) {
  int result = config_.manual_pan_center;
  if (!config_.beamforming) {
    // Storing the manual centre gives the smoothing a starting point for when beamforming is
    // switched on.
    focus_center_x_ = result;
    return result;
  }
  UpdateSpeakers(true, all_rects_);
  RemoveIdleSpeaker(config_.speaker_clear_ms);

  FrameList<int> voices;
  // INT_MAX stands for no voice direction, and the list then stays empty.
  if (config_.voice_angle != INT_MAX) voices.push_back(config_.voice_angle);
  if (!voices.empty()) {
    auto at = std::find(voices.begin(), voices.end(), focus_voice_angle_);
    if (focus_voice_angle_ == INT_MAX || at == voices.end()) {
      // The followed angle is replaced when it has gone from the list, so the search below starts
      // from a direction that is present.
      focus_voice_angle_ = voices.front();
      at = voices.begin();
    }
    const int n = static_cast<int>(voices.size());
    const int first = static_cast<int>(at - voices.begin());
    roi_group group;
    AddToGroup(group, GetRectFromVoicePosition(voices[static_cast<size_t>(first)], all_rects_));
    // Widen by the neighbouring directions, the narrower side first, while the box stays
    // narrower than the crop.
    FrameList<unsigned char> used(static_cast<size_t>(n), 0);
    used[static_cast<size_t>(first)] = true;
    int left = first, right = first;
    auto neighbour = [&](int i, int step) {
      int j = i + step;
      // Adding n before the modulo keeps a step left from index 0 from going negative. Without a
      // 360 source, indexes past either end give -1, meaning no neighbour.
      if (is_360_) j = (j + n) % n;
      return j >= 0 && j < n && !used[static_cast<size_t>(j)] ? j : -1;
    };
    auto estimate = [&](const rect& r) {
      rect probe = r;
      return is_360_ ? group.estimated_bb_add_rect_360(probe, src_w_) : group.estimated_bb_add_rect(probe);
    };
    for (;;) {
      const int l = neighbour(left, -1), r = neighbour(right, 1);
      if (l == -1 && r == -1) break;
      const rect left_rect = l != -1 ? GetRectFromVoicePosition(voices[static_cast<size_t>(l)], all_rects_) : rect{};
      const rect right_rect = r != -1 ? GetRectFromVoicePosition(voices[static_cast<size_t>(r)], all_rects_) : rect{};
      const float left_w = l != -1 ? estimate(left_rect).width : 0.0f;
      const float right_w = r != -1 ? estimate(right_rect).width : 0.0f;
      const bool take_left = l != -1 && (r == -1 || left_w <= right_w);
      // The narrower candidate is tested, so when it does not fit the other cannot either. The
      // comparison is strict: with a crop 1280 wide, a box of 1279 is accepted and one of 1280
      // ends the widening.
      if (!((take_left ? left_w : right_w) < width)) break;
      AddToGroup(group, take_left ? left_rect : right_rect);
      used[static_cast<size_t>(take_left ? l : r)] = true;
      (take_left ? left : right) = take_left ? l : r;
    }
    result = SaturatingInt(group.bbox.x + group.bbox.width * 0.5f);
    // Holds the last voice position through silence; before a first voice, the manual centre is
    // used.
    focus_voice_center_x_ = result;
  } else if (focus_voice_center_x_ != -1) {
    result = focus_voice_center_x_;
  }

  // The weight is the share of the new centre: at 0.25, a stored 800 and a new 1200 give 900. On a
  // 360 source WeightedValue360 takes the width as well, because centres on both sides of the seam
  // are close together though their numbers are far apart.
  if (focus_center_x_ != -1) {
    const float w = config_.update_weight;
    result = is_360_ ? WeightedValue360(result, focus_center_x_, w, src_w_)
                     : SaturatingInt((1.0f - w) * static_cast<float>(focus_center_x_) +
                                        w * static_cast<float>(result));
  }
  // The smoothed value is stored, not the raw one, so each call moves on from the centre last
  // returned.
  focus_center_x_ = result;
  return result;
}
