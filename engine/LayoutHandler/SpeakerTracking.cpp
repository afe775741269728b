// Speaker tracking: the talker's rect from the voice direction, the list of recent speakers and
// the list of rects chosen by hand.

#include "LayoutHandler/SpeakerTracking.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "SaturatingCast.h"
#include "LayoutHandler/InPlaceStableSort.h"
#include "LogHelper/LogMessage.h"

namespace {

// The previous speaker keeps the voice while it points within this many degrees of him.
constexpr int kInnerAngleTolerance = 5;

// Directions arrive with a caller's offset added, so they can lie outside one turn.
int NormalizedAngle(int angle) {
  // The remainder keeps the sign of the angle, so one correction is enough to reach -179 to 180:
  // 270 becomes -90 and -190 becomes 170.
  int a = angle % 360;
  if (a <= -180) a += 360;
  else if (a > 180) a -= 360;
  return a;
}

// Most recently active first. The sort is stable, so entries with equal idle times do not swap
// places between frames.
void SortByIdle(std::vector<time_rect>& list) {
  InPlaceStableSort(list.begin(), list.end(),
                    [](const time_rect& a, const time_rect& b) { return a.idle_ms < b.idle_ms; });
}

int Elapsed(int64_t now, int64_t since) {
  // Taken in 64 bits and clamped, so a very long idle time cannot wrap to a negative one and look
  // fresh.
  const int64_t d = now - since;
  return d > INT_MAX ? INT_MAX : d < INT_MIN ? INT_MIN : static_cast<int>(d);
}

void RefreshIdle(std::vector<time_rect>& list, int64_t now) {
  for (time_rect& e : list) e.idle_ms = Elapsed(now, e.last_active);
}

void RefreshHighlight(std::vector<time_rect>& list, int64_t now, int highlight_ms) {
  // Counts from last_voice, not last_active, because the latter is also rewritten to postpone
  // removal.
  for (time_rect& e : list) e.highlight = now - e.last_voice < highlight_ms;
}

const rect* FindRect(const std::vector<rect>& rects, int id) {
  for (const rect& r : rects)
    if (r.id == id) return &r;
  return nullptr;
}

}  // namespace

void SpeakerTracking::Reset(LayoutReset reason) {
  // A focus pattern change keeps everything; the other reasons also forget the previous speaker,
  // who would otherwise be preferred by the next voice lookup.
  if (reason == LayoutReset::kFocusPattern) return;
  speakers_.clear();
  last_speaker_id_ = -1;
  if (reason == LayoutReset::kDisplayMode) manual_rects_.clear();
}

rect SpeakerTracking::GetRectFromVoicePosition(int angle) const { return GetRectFromVoicePosition(angle, all_rects_); }

rect SpeakerTracking::GetRectFromVoicePosition(int angle, const std::vector<rect>& rects) const {
  // INT_MIN stands for no low-priority id: ids are -1 or real rect ids.
  return GetRectFromVoicePositionWithLowPriorityId(angle, rects, INT_MIN);
}

// Turns the angle into a source column and looks for rects within the tolerance around it. The
// previous speaker wins if the voice is close to him, then the nearest centre, then low_id; if
// nobody matches, the result is a window around the direction with id -1.
rect SpeakerTracking::GetRectFromVoicePositionWithLowPriorityId(int angle, const std::vector<rect>& rects,
                                                                int low_id) const {
  const PanoramaGeometry& geometry = geometry_;
  const int W = geometry.src_w;
  const float width = static_cast<float>(W);
  const float degrees = geometry.is_360 ? 360.0f : 180.0f;
  const float a = static_cast<float>(NormalizedAngle(angle));
  // Angle 0 is the middle column and positive angles lie to its left. With a width of 3600, 90
  // degrees gives column 900 on a 360 panorama and column 0 on a 180 one.
  const int x = geometry.is_360 ? SaturatingInt((1.0f - (a + 180.0f) / 360.0f) * width)
                                : SaturatingInt((1.0f - (a + 90.0f) / 180.0f) * width);
  const float per_degree = width / degrees;
  const int t = config_.angle_tolerance;
  const int outer = SaturatingInt(static_cast<float>(t) * per_degree);
  // The minimum keeps the inner window within the outer one. At 10 pixels per degree, a tolerance
  // of 12 gives 120 pixels outside and 50 inside.
  const int inner = SaturatingInt(static_cast<float>(std::min(t, kInnerAngleTolerance)) * per_degree);
  const int2 outer_window{x - outer, x + outer};
  const int2 inner_window{x - inner, x + inner};

  const rect* best = nullptr;
  const rect* low_priority = nullptr;
  int best_distance = INT_MAX;
  for (const rect& r : rects) {
    if (!geometry.CheckVoiceAndRectIntersected(outer_window, r)) continue;
    if (low_id != INT_MIN && r.id == low_id) {
      // Only remembered, so that he is returned when nobody else matches.
      low_priority = &r;
      continue;
    }
    // Returns at once, even if someone else is nearer, so the voice does not jump between two
    // people sitting close together.
    if (geometry.CheckVoiceAndRectIntersected(inner_window, r) && r.id == last_speaker_id_) return r;
    const int c = SaturatingInt(r.x + r.width * 0.5f);
    int d = std::abs(c - x);
    // Around the ring; a centre past the seam must not make the distance negative.
    if (geometry.is_360 && W > 0) {
      // The shorter way round: with W 3600, x 50 and a centre at 3580, 3530 becomes 70.
      d %= W;
      d = std::min(d, W - d);
    }
    if (d < best_distance) {
      best_distance = d;
      best = &r;
    }
  }
  if (best && best->id != -1) return *best;
  if (low_priority) return *low_priority;

  rect window{static_cast<float>(x - outer), 0.0f, static_cast<float>(2 * outer), static_cast<float>(geometry.src_h),
              -1};
  if (geometry.is_360) {
    // On a ring only the start is wrapped; the width stays whole, so the window may run past the
    // seam.
    if (SaturatingInt(window.x) < 0) window.x += width;
  } else {
    // A flat picture has real edges, so the window is cut there: x 50 with 120 to each side starts
    // at -70 with width 240 and becomes 0 with width 170.
    if (window.x < 0.0f) {
      window.width += window.x;
      window.x = 0.0f;
    }
    if (window.x + window.width > width) window.width = width - window.x;
  }
  return window;
}

rect SpeakerTracking::UpdateSpeakers(bool update_highlight) { return UpdateSpeakers(update_highlight, all_rects_); }

rect SpeakerTracking::UpdateSpeakers(bool update_highlight, const std::vector<rect>& rects) {
  const RenderConfig& config = config_;
  rect voice{0, 0, 0, 0, -1};
  // Without beamforming the speaker list is left untouched and the result has id -1.
  if (!config.beamforming) return voice;

  // INT_MAX means no voice direction in this frame; the previous speaker then stays remembered.
  if (config.voice_angle != INT_MAX) {
    const rect v = GetRectFromVoicePosition(config.voice_angle, rects);
    voice = rect{v.x, v.y, v.width, v.height, -1};
    if (v.id != -1) {
      voice.id = v.id;
      const int64_t now = clock_.NowMs();
      auto entry = std::find_if(speakers_.begin(), speakers_.end(),
                                [&](const time_rect& e) { return e.rect.id == v.id; });
      if (entry != speakers_.end()) {
        entry->rect = v;
        entry->last_active = entry->last_voice = now;
      } else {
        speakers_.push_back(time_rect{v, now, now, false, 0});
      }
    }
    // Also set to -1 when the voice points at nobody, which ends the preference for the previous
    // speaker.
    last_speaker_id_ = v.id;
  }

  // Cleared even when update_highlight is false, so after such a call nobody counts as speaking.
  for (time_rect& e : speakers_) e.highlight = false;
  // Drops people who are not in rects and moves the others to their current position. A caller
  // that passes a narrower list therefore also shortens the speaker list.
  std::erase_if(speakers_, [&](time_rect& e) {
    const rect* present = FindRect(rects, e.rect.id);
    if (!present) return true;
    e.rect = *present;
    return false;
  });

  const int64_t now = clock_.NowMs();
  RefreshIdle(speakers_, now);
  SortByIdle(speakers_);
  if (update_highlight) RefreshHighlight(speakers_, now, config.highlight_limit_ms);
  return voice;
}

void SpeakerTracking::RemoveIdleSpeaker(int clear_ms) {
  // idle_ms is only a snapshot and must be refreshed before it is compared. An entry idle for
  // exactly clear_ms stays.
  RefreshIdle(speakers_, clock_.NowMs());
  std::erase_if(speakers_, [&](const time_rect& e) { return e.idle_ms > clear_ms; });
}

// Removes at most one speaker per call, the one idle longest, and then restarts the idle time of
// the rest, so several people who fell silent together leave one at a time.
void SpeakerTracking::RemoveIdleSpeakerAndReduceIdleTimeOfOthers(int clear_ms, bool update_highlight) {
  if (speakers_.empty()) return;
  const int64_t now = clock_.NowMs();
  RefreshIdle(speakers_, now);
  SortByIdle(speakers_);
  if (speakers_.back().idle_ms > clear_ms) {
    speakers_.pop_back();
    // Steps of one millisecond keep the order for the next sort: three remaining entries get now,
    // now - 1 and now - 2. Their idle_ms changes only at the next refresh.
    for (size_t i = 0; i < speakers_.size(); ++i) speakers_[i].last_active = now - static_cast<int64_t>(i);
  }
  if (update_highlight) RefreshHighlight(speakers_, now, config_.highlight_limit_ms);
}

// Returns the chosen person's current rect, or id -1 if nobody is chosen or he is not in the
// picture. Earlier choices stay in the list, most recent first.
rect SpeakerTracking::UpdateManualRects() {
  rect chosen{0, 0, 0, 0, -1};
  const int m = config_.manual_id;
  const rect* present = m != -1 ? FindRect(all_rects_, m) : nullptr;
  if (present) {
    chosen = *present;
    const int64_t now = clock_.NowMs();
    auto entry = std::find_if(manual_rects_.begin(), manual_rects_.end(),
                              [&](const time_rect& e) { return e.rect.id == m; });
    if (entry != manual_rects_.end()) {
      entry->rect = chosen;
      entry->last_active = entry->last_voice = now;
      KETREL_LOG(INFO) << "[Manual Rect] Manual rect is not a new rect.\n";
    } else {
      manual_rects_.push_back(time_rect{chosen, now, now, false, 0});
    }
  }
  // Manual entries have no time limit here; they go when the person leaves all_rects_.
  std::erase_if(manual_rects_, [&](const time_rect& e) { return FindRect(all_rects_, e.rect.id) == nullptr; });
  RefreshIdle(manual_rects_, clock_.NowMs());
  SortByIdle(manual_rects_);
  return chosen;
}

// Refreshes both lists, then merges them into out by idle time. manual and speaker may be null.
// out is not cleared, so entries already in it keep their place and take part in the duplicate
// check.
void SpeakerTracking::UpdateManualRectsAndSpeakerRects(bool update_highlight, bool remove_idle,
                                                       std::vector<time_rect>& out, time_rect* manual,
                                                       time_rect* speaker) {
  const rect m = UpdateManualRects();
  const int64_t t1 = clock_.NowMs();
  const rect v = UpdateSpeakers(update_highlight, all_rects_);
  const int64_t t2 = clock_.NowMs();
  if (manual) *manual = time_rect{m, t1, t1, false, 0};
  if (speaker) *speaker = time_rect{v, t2, t2, false, 0};
  if (remove_idle) RemoveIdleSpeaker(config_.speaker_clear_ms);

  auto append = [&out](const time_rect& e) {
    for (time_rect& seen : out) {
      if (seen.rect.id == e.rect.id) {
        // A person in both lists appears once, at the earlier place, and is highlighted if either
        // entry is.
        seen.highlight = seen.highlight || e.highlight;
        return;
      }
    }
    out.push_back(e);
  };
  size_t i = 0, j = 0;
  while (i < manual_rects_.size() || j < speakers_.size()) {
    // Works because both lists are sorted by idle time. On a tie the speaker goes first: manual 0
    // and 500 with speakers 0 and 200 gives speaker 0, manual 0, speaker 200, manual 500.
    const bool take_manual =
        j >= speakers_.size() || (i < manual_rects_.size() && manual_rects_[i].idle_ms < speakers_[j].idle_ms);
    append(take_manual ? manual_rects_[i++] : speakers_[j++]);
  }
}
