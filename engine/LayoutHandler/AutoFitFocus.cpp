// Focus mode fitted to the bodies (pattern 3) or to the voices (pattern 2): the region moves only
// when the people's box has moved far, and then glides toward its new target.

#include "LayoutHandler/AutoFitFocus.h"

#include <algorithm>
#include <climits>

#include "LayoutHandler/LayoutGeometry.h"
#include "LayoutHandler/SharedLayouts.h"

namespace {

// A new box within this many panorama pixels of the accepted one keeps the region still.
constexpr int kRetargetTolerance = 200;
// A glide ends when every coordinate is this close to its target.
constexpr float kGlideArrival = 2.0f;

// The setter takes any unsigned value; past INT_MAX it would turn into a shrink.
int FocusExtend(unsigned pixels) { return static_cast<int>(std::min<unsigned>(pixels, INT_MAX)); }

bool InSpeakerList(const std::vector<time_rect>& speakers, int id) {
  return std::any_of(speakers.begin(), speakers.end(), [id](const time_rect& e) { return e.rect.id == id; });
}

}  // namespace

void AutoFitFocus::Reset(LayoutReset reason) {
  recent_speaker_ids_.clear();
  if (reason == LayoutReset::kBeamforming) return;
  body_fit_settled_.clear();
  body_fit_pending_.clear();
  body_fit_moving_.clear();
  audio_fit_settled_.clear();
  audio_fit_pending_.clear();
  audio_fit_moving_.clear();
  body_fit_history_.clear();
  audio_fit_history_.clear();
}

roi_group AutoFitFocus::GetPanoramaGroup() const {
  roi_group g;
  frame_.geometry.AddToGroup(g, PanoramaSourceRect(frame_));
  return g;
}

rect AutoFitFocus::GetPanoramaRect() const { return GetPanoramaGroup().bbox; }

roi_group AutoFitFocus::AllRectsGroup() {
  if (frame_.geometry.is_360) {
    // Also decides where the ring is cut.
    all_rects_group_rects_ = frame_.all_rects;
    return frame_.grouping.MergeIntoOneGroup360(all_rects_group_rects_);
  }
  roi_group g;
  for (const rect& r : frame_.all_rects) g.add_rect(r);
  return g;
}

void AutoFitFocus::FocusAutoFitLayout_BodyFit() {
  frame_.speakers.UpdateSpeakers(true, frame_.all_rects);
  frame_.speakers.RemoveIdleSpeaker(frame_.config.speaker_clear_ms);
  GroupSmoothDisplay_MinHeight(AllRectsGroup(), body_fit_settled_, body_fit_pending_, body_fit_moving_,
                               kRetargetTolerance);
}

void AutoFitFocus::CollectAudioFitRects(std::vector<rect>& widened, std::vector<bool>& marked) {
  // Nothing below changes the speaker list, so it is read in place.
  const std::vector<time_rect>& speakers = frame_.speakers.speakers();
  widened = frame_.all_rects;
  frame_.fit.EnlargeRectWidth(widened, FocusExtend(frame_.config.focus_extend));
  marked.assign(widened.size(), false);
  int count = 0;
  for (size_t i = 0; i < widened.size(); ++i) {
    if (InSpeakerList(speakers, widened[i].id)) {
      marked[i] = true;
      ++count;
    }
  }
  if (!widened.empty() && count > 1) return;
  // Too few current speakers: bring back the recent ones still in the picture.
  for (int id : recent_speaker_ids_) {
    if (count >= 2) break;
    for (size_t i = 0; i < widened.size(); ++i) {
      if (widened[i].id != id) continue;
      if (!marked[i]) {
        marked[i] = true;
        ++count;
      }
      break;
    }
  }
}

void AutoFitFocus::NoteRecentSpeaker(const rect& speaker) {
  if (speaker.id != -1 && (recent_speaker_ids_.empty() || recent_speaker_ids_.back() != speaker.id))
    recent_speaker_ids_.push_back(speaker.id);
  while (recent_speaker_ids_.size() > 2) recent_speaker_ids_.pop_front();
}

bool AutoFitFocus::PanoramaWithoutPeople(roi_group& group, std::vector<std::pair<roi_group, int>>& history) {
  if (!group.empty()) return false;
  if (history.empty()) {
    LayoutCenteredPanorama(frame_);
    history.assign(1, {GetPanoramaGroup(), frame_.config.stable_tolerance_min});
    return true;
  }
  group = GetPanoramaGroup();
  return false;
}

void AutoFitFocus::AddMarkedToGroup(roi_group& g, const std::vector<rect>& rects,
                                    const std::vector<bool>& marked) const {
  for (size_t i = 0; i < rects.size(); ++i)
    if (marked[i]) frame_.geometry.AddToGroup(g, rects[i]);
}

void AutoFitFocus::FocusAutoFitLayout_AudioFit() {
  const rect speaker = frame_.speakers.UpdateSpeakers(true, frame_.all_rects);
  frame_.speakers.RemoveIdleSpeakerAndReduceIdleTimeOfOthers(frame_.config.speaker_clear_ms, true);
  NoteRecentSpeaker(speaker);

  CollectAudioFitRects(audio_fit_widened_, audio_fit_marked_);
  roi_group group;
  AddMarkedToGroup(group, audio_fit_widened_, audio_fit_marked_);
  GroupSmoothDisplay_MinHeight(group, audio_fit_settled_, audio_fit_pending_, audio_fit_moving_, kRetargetTolerance);
}

void AutoFitFocus::GroupSmoothDisplay_MinHeight(const roi_group& group, std::vector<roi_group>& settled,
                                                std::vector<roi_group>& pending, std::vector<roi_group>& moving,
                                                int tolerance) {
  if (settled.empty()) {
    moving.clear();
    pending.clear();
    settled.push_back(group.empty() ? GetPanoramaGroup() : group);
  } else if (group.empty()) {
    pending.assign(1, GetPanoramaGroup());
  } else if (!WithinTolerance(group.bbox, settled.front().bbox, static_cast<float>(tolerance))) {
    pending.assign(1, group);
  }

  if (!pending.empty()) {
    if (moving.empty()) moving = settled;
    settled = pending;
    const rect& target = pending.front().bbox;
    rect& box = moving.front().bbox;
    if (!WithinTolerance(target, box, kGlideArrival)) box = frame_.BlendTowards(target, box);
    if (WithinTolerance(target, box, kGlideArrival)) {
      moving.clear();
      pending.clear();
    }
  }

  rect shown = moving.empty() ? settled.front().bbox : moving.front().bbox;
  frame_.fit.EnlargeRectWidth(shown, FocusExtend(frame_.config.focus_extend));
  const rect dst{0.0f, 0.0f, static_cast<float>(frame_.geometry.out_w), static_cast<float>(frame_.geometry.out_h), -1};
  const float scale = std::min({frame_.EnlargeLimit(), dst.width / shown.width, dst.height / shown.height});
  frame_.fit.LayoutRect(shown, dst, kFitFill | kFitCenter, false, scale, 0, -1, -1);
}

// The stable-ROI rule of the sensitive fit variants: the held box stays while the new one is
// within its tolerance (which then grows toward the maximum), else the box glides toward it. Body
// fit starts its tolerance over after a glide; audio fit keeps it.
void AutoFitFocus::HoldFitGroup(roi_group& group, std::vector<std::pair<roi_group, int>>& history,
                                bool reset_tolerance_on_glide) {
  if (!frame_.config.stable_roi) {
    history.clear();
    return;
  }
  int tolerance = frame_.config.stable_tolerance_min;
  if (!history.empty()) {
    const auto& [held, held_tolerance] = history.front();
    tolerance = held_tolerance;
    if (!frame_.HoldOrGlide(group.bbox, held.bbox, tolerance) && !reset_tolerance_on_glide) tolerance = held_tolerance;
  }
  history.assign(1, {group, tolerance});
}

void AutoFitFocus::FocusAutoFitLayout_BodyFit_Sensitive() {
  const RenderConfig& config = frame_.config;
  frame_.speakers.UpdateSpeakers(true, frame_.all_rects);
  frame_.speakers.RemoveIdleSpeaker(config.speaker_clear_ms);
  roi_group group = AllRectsGroup();
  frame_.fit.EnlargeRectWidth(group.bbox, FocusExtend(config.focus_extend));
  if (PanoramaWithoutPeople(group, body_fit_history_)) return;

  HoldFitGroup(group, body_fit_history_, /*reset_tolerance_on_glide=*/true);

  const rect& box = group.bbox;
  const rect dst{0.0f, 0.0f, static_cast<float>(frame_.geometry.out_w), static_cast<float>(frame_.geometry.out_h), -1};
  const float scale = std::min({frame_.EnlargeLimit(), dst.width / box.width, dst.height / box.height});
  const roi_pair p = frame_.fit.PreviewRectLayout_MinHeight(box, dst, kFitFill | kFitCenter, false, scale);
  frame_.fit.LayoutRect(p.src_rect, p.dst_rect, kFitFill | kFitCenter, false, p.scale, 0, -1, -1);
}

void AutoFitFocus::FocusAutoFitLayout_AudioFit_Sensitive() {
  const rect speaker = frame_.speakers.UpdateSpeakers(true, frame_.all_rects);
  frame_.speakers.RemoveIdleSpeaker(frame_.config.speaker_clear_ms);
  NoteRecentSpeaker(speaker);

  CollectAudioFitRects(audio_fit_widened_, audio_fit_marked_);
  roi_group group;
  AddMarkedToGroup(group, audio_fit_widened_, audio_fit_marked_);
  if (PanoramaWithoutPeople(group, audio_fit_history_)) return;

  HoldFitGroup(group, audio_fit_history_, /*reset_tolerance_on_glide=*/false);

  const rect& box = group.bbox;
  const rect dst{0.0f, 0.0f, static_cast<float>(frame_.geometry.out_w), static_cast<float>(frame_.geometry.out_h), -1};
  const float scale = std::min({frame_.EnlargeLimit(), dst.width / box.width, dst.height / box.height});
  frame_.fit.LayoutRect(box, dst, kFitFill | kFitCenter, false, scale, 0, -1, -1);
}
