#pragma once

#include <climits>

#include "KetrelTypes.h"
#include "LayoutHandler/AutoFitFocus.h"
#include "LayoutHandler/DisplayModeLayout.h"
#include "LayoutHandler/LayoutFrameContext.h"

// Display mode 1: one region fills the picture, chosen by the focus pattern: 1 the fixed focus
// rect (the centred panorama without one), 2 audio fit, 3 body fit (AutoFitFocus); any other
// pattern lays out nothing.
class FocusMode : public DisplayModeLayout {
 public:
  explicit FocusMode(LayoutFrameContext& frame) : frame_(frame), auto_fit_(frame) {}

  // A display-mode change forgets both voice-follow centres, a beamforming switch the voice
  // centre; the auto-fit histories go as AutoFitFocus says.
  void Reset(LayoutReset reason, const LayoutSettings& settings) override;
  void Layout() override;

  // Pattern 1.
  void FocusModeLayout();
  void FocusModeLayout_OneRect(const rect& r);
  float GetMinScaleWithScaleUpperBound(const rect& a, const rect& b) const;
  // A region of the manual pan size around GetFocusCenterX; no caller in this system.
  void FocusModeLayout_CenterPosition();
  // Centre x of the voice region, smoothed.
  int GetFocusCenterX(float width);

  AutoFitFocus& auto_fit() { return auto_fit_; }
  const AutoFitFocus& auto_fit() const { return auto_fit_; }

 private:
  LayoutFrameContext& frame_;
  AutoFitFocus auto_fit_;
  // The voice-centred helpers' state: the voice angle followed, the last centre found from a
  // voice, and the last smoothed centre returned.
  int focus_voice_angle_ = INT_MAX;
  int focus_voice_center_x_ = -1;
  int focus_center_x_ = -1;
};
