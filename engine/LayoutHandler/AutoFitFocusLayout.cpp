// Focus mode fitted to the bodies (pattern 3) or to the voices (pattern 2): the region moves only
// when the people's box has moved far, and then glides toward its new target.

#include <algorithm>
#include <climits>

#include "LayoutHandler/BufferLayoutHandler.h"
#include "LayoutHandler/LayoutGeometry.h"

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

void BufferLayoutHandler::ResetAutoFitHistory() {
  body_fit_settled_.clear();
  body_fit_pending_.clear();
  body_fit_moving_.clear();
  audio_fit_settled_.clear();
  audio_fit_pending_.clear();
  audio_fit_moving_.clear();
  recent_speaker_ids_.clear();
  body_fit_history_.clear();
  audio_fit_history_.clear();
}

void BufferLayoutHandler::ResetAudioFitIdQueue() { recent_speaker_ids_.clear(); }

rect BufferLayoutHandler::BlendTowards(const rect& target, const rect& from) const {
  const float w = config_.update_weight;
  return is_360_ ? WeightedRect360(target, from, w, src_w_) : WeightedRect(target, from, w);
}

bool BufferLayoutHandler::HoldOrGlide(rect& current, const rect& shown, int& tolerance) const {
  if (WithinTolerance(current, shown, static_cast<float>(tolerance))) {
    current = shown;
    if (tolerance < config_.stable_tolerance_max) ++tolerance;
    return true;
  }
  current = BlendTowards(current, shown);
  tolerance = config_.stable_tolerance_min;
  return false;
}

roi_group BufferLayoutHandler::GetPanoramaGroup() const {
  roi_group g;
  AddToGroup(g, PanoramaSourceRect());
  return g;
}

rect BufferLayoutHandler::GetPanoramaRect() const { return GetPanoramaGroup().bbox; }

roi_group BufferLayoutHandler::AllRectsGroup() {
  if (is_360_) {
    // Also decides where the ring is cut.
    all_rects_group_rects_ = all_rects_;
    return MergeIntoOneGroup360(all_rects_group_rects_);
  }
  roi_group g;
  for (const rect& r : all_rects_) g.add_rect(r);
  return g;
}

void BufferLayoutHandler::FocusAutoFitLayout_BodyFit() {
  UpdateSpeakers(true, all_rects_);
  RemoveIdleSpeaker(config_.speaker_clear_ms);
  GroupSmoothDisplay_MinHeight(AllRectsGroup(), body_fit_settled_, body_fit_pending_, body_fit_moving_,
                               kRetargetTolerance);
}

void BufferLayoutHandler::CollectAudioFitRects(std::vector<rect>& widened, std::vector<bool>& marked) {
  // Nothing below changes the speaker list, so it is read in place.
  const std::vector<time_rect>& speakers = speakers_;
  widened = all_rects_;
  EnlargeRectWidth(widened, FocusExtend(config_.focus_extend));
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

void BufferLayoutHandler::AddMarkedToGroup(roi_group& g, const std::vector<rect>& rects,
                                           const std::vector<bool>& marked) const {
  for (size_t i = 0; i < rects.size(); ++i)
    if (marked[i]) AddToGroup(g, rects[i]);
}

void BufferLayoutHandler::FocusAutoFitLayout_AudioFit() {
  const rect speaker = UpdateSpeakers(true, all_rects_);
  RemoveIdleSpeakerAndReduceIdleTimeOfOthers(config_.speaker_clear_ms, true);
  if (speaker.id != -1 && (recent_speaker_ids_.empty() || recent_speaker_ids_.back() != speaker.id))
    recent_speaker_ids_.push_back(speaker.id);
  while (recent_speaker_ids_.size() > 2) recent_speaker_ids_.pop_front();

  CollectAudioFitRects(audio_fit_widened_, audio_fit_marked_);
  roi_group group;
  AddMarkedToGroup(group, audio_fit_widened_, audio_fit_marked_);
  GroupSmoothDisplay_MinHeight(group, audio_fit_settled_, audio_fit_pending_, audio_fit_moving_,
                               kRetargetTolerance);
}

void BufferLayoutHandler::GroupSmoothDisplay_MinHeight(const roi_group& group, std::vector<roi_group>& settled,
                                                       std::vector<roi_group>& pending,
                                                       std::vector<roi_group>& moving, int tolerance) {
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
    if (!WithinTolerance(target, box, kGlideArrival)) box = BlendTowards(target, box);
    if (WithinTolerance(target, box, kGlideArrival)) {
      moving.clear();
      pending.clear();
    }
  }

  rect shown = moving.empty() ? settled.front().bbox : moving.front().bbox;
  EnlargeRectWidth(shown, FocusExtend(config_.focus_extend));
  const rect dst{0.0f, 0.0f, static_cast<float>(out_w_), static_cast<float>(out_h_), -1};
  const float scale = std::min({EnlargeLimit(), dst.width / shown.width, dst.height / shown.height});
  LayoutRect(shown, dst, kFitFill | kFitCenter, false, scale, 0, -1, -1);
}

// The stable-ROI rule of the sensitive fit variants: the held box stays while the new one is
// within its tolerance (which then grows toward the maximum), else the box glides toward it. Body
// fit starts its tolerance over after a glide; audio fit keeps it.
void BufferLayoutHandler::HoldFitGroup(roi_group& group, std::vector<std::pair<roi_group, int>>& history,
                                       bool reset_tolerance_on_glide) {
  if (!config_.stable_roi) {
    history.clear();
    return;
  }
  int tolerance = config_.stable_tolerance_min;
  if (!history.empty()) {
    const auto& [held, held_tolerance] = history.front();
    tolerance = held_tolerance;
    if (!HoldOrGlide(group.bbox, held.bbox, tolerance) && !reset_tolerance_on_glide) tolerance = held_tolerance;
  }
  history.assign(1, {group, tolerance});
}

void BufferLayoutHandler::FocusAutoFitLayout_BodyFit_Sensitive() {
  UpdateSpeakers(true, all_rects_);
  RemoveIdleSpeaker(config_.speaker_clear_ms);
  roi_group group = AllRectsGroup();
  EnlargeRectWidth(group.bbox, FocusExtend(config_.focus_extend));
  if (group.empty()) {
    if (body_fit_history_.empty()) {
      LayoutCenteredPanorama();
      body_fit_history_.assign(1, {GetPanoramaGroup(), config_.stable_tolerance_min});
      return;
    }
    group = GetPanoramaGroup();
  }

  HoldFitGroup(group, body_fit_history_, /*reset_tolerance_on_glide=*/true);

  const rect& box = group.bbox;
  const rect dst{0.0f, 0.0f, static_cast<float>(out_w_), static_cast<float>(out_h_), -1};
  const float scale = std::min({EnlargeLimit(), dst.width / box.width, dst.height / box.height});
  const roi_pair p = PreviewRectLayout_MinHeight(box, dst, kFitFill | kFitCenter, false, scale);
  LayoutRect(p.src_rect, p.dst_rect, kFitFill | kFitCenter, false, p.scale, 0, -1, -1);
}

void BufferLayoutHandler::FocusAutoFitLayout_AudioFit_Sensitive() {
  const rect speaker = UpdateSpeakers(true, all_rects_);
  RemoveIdleSpeaker(config_.speaker_clear_ms);
  if (speaker.id != -1 && (recent_speaker_ids_.empty() || recent_speaker_ids_.back() != speaker.id))
    recent_speaker_ids_.push_back(speaker.id);
  while (recent_speaker_ids_.size() > 2) recent_speaker_ids_.pop_front();

  CollectAudioFitRects(audio_fit_widened_, audio_fit_marked_);
  roi_group group;
  AddMarkedToGroup(group, audio_fit_widened_, audio_fit_marked_);
  if (group.empty()) {
    if (audio_fit_history_.empty()) {
      LayoutCenteredPanorama();
      audio_fit_history_.assign(1, {GetPanoramaGroup(), config_.stable_tolerance_min});
      return;
    }
    group = GetPanoramaGroup();
  }

  HoldFitGroup(group, audio_fit_history_, /*reset_tolerance_on_glide=*/false);

  const rect& box = group.bbox;
  const rect dst{0.0f, 0.0f, static_cast<float>(out_w_), static_cast<float>(out_h_), -1};
  const float scale = std::min({EnlargeLimit(), dst.width / box.width, dst.height / box.height});
  LayoutRect(box, dst, kFitFill | kFitCenter, false, scale, 0, -1, -1);
}
