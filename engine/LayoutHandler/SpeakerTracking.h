#pragma once

#include <vector>

#include "KetrelTypes.h"
#include "LayoutHandler/DisplayModeLayout.h"
#include "LayoutHandler/LayoutClock.h"
#include "LayoutHandler/LayoutSettings.h"
#include "LayoutHandler/PanoramaGeometry.h"
#include "LayoutHandler/TimeRect.h"

// The talker's rect from the voice direction, the list of recent speakers and the list of rects
// chosen by hand, which the display modes read and keep current. Frame thread only.
class SpeakerTracking {
 public:
  SpeakerTracking(const LayoutClock& clock, const PanoramaGeometry& geometry, const RenderConfig& config,
                  const std::vector<rect>& all_rects)
      : clock_(clock), geometry_(geometry), config_(config), all_rects_(all_rects) {}
  SpeakerTracking(const SpeakerTracking&) = delete;
  SpeakerTracking& operator=(const SpeakerTracking&) = delete;

  // A display-mode change empties both lists, a beamforming switch the speaker list.
  void Reset(LayoutReset reason);

  rect GetRectFromVoicePosition(int angle, const std::vector<rect>& rects) const;
  rect GetRectFromVoicePosition(int angle) const;
  rect GetRectFromVoicePositionWithLowPriorityId(int angle, const std::vector<rect>& rects, int low_id) const;
  rect UpdateSpeakers(bool update_highlight, const std::vector<rect>& rects);
  rect UpdateSpeakers(bool update_highlight);
  void RemoveIdleSpeaker(int clear_ms);
  void RemoveIdleSpeakerAndReduceIdleTimeOfOthers(int clear_ms, bool update_highlight);
  rect UpdateManualRects();
  void UpdateManualRectsAndSpeakerRects(bool update_highlight, bool remove_idle, std::vector<time_rect>& out,
                                        time_rect* manual, time_rect* speaker);
  const std::vector<time_rect>& speakers() const { return speakers_; }
  const std::vector<time_rect>& manual_rects() const { return manual_rects_; }
  int last_speaker_id() const { return last_speaker_id_; }
  // The speaker-list entry of id with its highlight set.
  bool IsHighlightedSpeaker(int id) const {
    for (const time_rect& e : speakers_)
      if (e.rect.id == id) return e.highlight;
    return false;
  }

 private:
  const LayoutClock& clock_;
  const PanoramaGeometry& geometry_;
  const RenderConfig& config_;
  const std::vector<rect>& all_rects_;
  std::vector<time_rect> speakers_;
  std::vector<time_rect> manual_rects_;
  int last_speaker_id_ = -1;
};
