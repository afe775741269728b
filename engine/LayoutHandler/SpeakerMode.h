#pragma once

#include <cstdint>

#include "KetrelLayoutTypes.h"
#include "LayoutHandler/DisplayModeLayout.h"
#include "LayoutHandler/LayoutFrameContext.h"

// Display modes 5 (with the panorama banner below) and 9 (full frame): one person large. The
// view follows a pinned person, then a manual choice, then the shown speaker while he is still
// heard, then the voice; small moves are held, larger ones glide, a new person slides in over a
// number of frames, and a new view stays at least a moment.
class SpeakerMode : public DisplayModeLayout {
 public:
  explicit SpeakerMode(LayoutFrameContext& frame) : frame_(frame) {}

  // A display-mode change returns to no view shown, with the frame counters at the user's
  // transition frame number; it and a beamforming switch restart the hold tolerance at the
  // minimum stable tolerance.
  void Reset(LayoutReset reason, const LayoutSettings& settings) override;
  // With the banner in display mode 5.
  void Layout() override { SpeakerModeLayout(frame_.config.display_mode == 5); }

  void SpeakerModeLayout(bool with_banner);
  // The view alone, into `area`.
  void SpeakerModeLayout_Top(const rect& area);

  // The view shown last frame; all zeros before the first view.
  const rect& speaker_shown_view() const { return view_.shown; }

 private:
  roi_pair SpeakerFittedView(const rect& r, const rect& area) const;
  void SpeakerSlideFrame(const rect& area, int64_t now);

  struct SpeakerView {
    rect shown{0, 0, 0, 0, -1};
    int hold_tolerance = 0;
    rect target{0, 0, 0, 0, -1};
    int frame_counter = 0;
    int frame_total = 0;
    bool has_view_start = false;
    int64_t view_start_ms = 0;
    bool has_last_confirm = false;
    int64_t last_confirm_ms = 0;
  };

  LayoutFrameContext& frame_;
  SpeakerView view_;
};
