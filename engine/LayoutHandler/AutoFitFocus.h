#pragma once

#include <utility>
#include <vector>

#include "KetrelTypes.h"
#include "LayoutHandler/DisplayModeLayout.h"
#include "LayoutHandler/InlineVector.h"
#include "LayoutHandler/LayoutFrameContext.h"
#include "LayoutHandler/RoiGroup.h"

// Audio fit remembers the last two distinct talkers.
using RecentSpeakerIds = InlineVector<int, 3>;

// The two automatic patterns of focus mode: body fit (pattern 3) shows the box around
// everybody, audio fit (pattern 2) the box around the current and recent speakers. The region
// moves only when the box has moved far, and then glides toward its new target.
class AutoFitFocus {
 public:
  explicit AutoFitFocus(LayoutFrameContext& frame) : frame_(frame) {}

  // A display-mode or focus-pattern change empties every history; a beamforming switch the
  // recent speakers.
  void Reset(LayoutReset reason);

  void FocusAutoFitLayout_BodyFit();
  void FocusAutoFitLayout_AudioFit();
  // Variants that hold with the stable-ROI tolerances instead; no caller in this system.
  void FocusAutoFitLayout_BodyFit_Sensitive();
  void FocusAutoFitLayout_AudioFit_Sensitive();
  void GroupSmoothDisplay_MinHeight(const roi_group& group, std::vector<roi_group>& settled,
                                    std::vector<roi_group>& pending, std::vector<roi_group>& moving, int tolerance);
  void HoldFitGroup(roi_group& group, std::vector<std::pair<roi_group, int>>& history, bool reset_tolerance_on_glide);
  // The whole panorama from the base position, as a group.
  roi_group GetPanoramaGroup() const;
  rect GetPanoramaRect() const;

  const RecentSpeakerIds& recent_speaker_ids() const { return recent_speaker_ids_; }

 private:
  // Queues the voice's person when he is not the last one queued; two at the most.
  void NoteRecentSpeaker(const rect& speaker);
  // Without people: the centred panorama on a first frame (true: nothing else to lay out),
  // else the panorama group to hold.
  bool PanoramaWithoutPeople(roi_group& group, std::vector<std::pair<roi_group, int>>& history);
  void AddMarkedToGroup(roi_group& g, const std::vector<rect>& rects, const std::vector<bool>& marked) const;
  void CollectAudioFitRects(std::vector<rect>& widened, std::vector<bool>& marked);
  roi_group AllRectsGroup();

  LayoutFrameContext& frame_;
  // Per pattern: the accepted target, the glide's target and the gliding group (each at most
  // one group).
  std::vector<roi_group> body_fit_settled_, body_fit_pending_, body_fit_moving_;
  std::vector<roi_group> audio_fit_settled_, audio_fit_pending_, audio_fit_moving_;
  RecentSpeakerIds recent_speaker_ids_;
  // The held groups of the sensitive variants, with their tolerances.
  std::vector<std::pair<roi_group, int>> body_fit_history_;
  std::vector<std::pair<roi_group, int>> audio_fit_history_;
  // Working lists, kept so that warm frames reuse their storage.
  std::vector<rect> all_rects_group_rects_;
  std::vector<rect> audio_fit_widened_;
  std::vector<bool> audio_fit_marked_;
};
