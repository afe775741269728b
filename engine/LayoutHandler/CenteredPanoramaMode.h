#pragma once

#include "LayoutHandler/DisplayModeLayout.h"
#include "LayoutHandler/LayoutFrameContext.h"
#include "LayoutHandler/SharedLayouts.h"

// Display mode 8: the whole panorama from the base position, centred. Keeps no state.
class CenteredPanoramaMode : public DisplayModeLayout {
 public:
  explicit CenteredPanoramaMode(LayoutFrameContext& frame) : frame_(frame) {}

  void Reset(LayoutReset, const LayoutSettings&) override {}
  void Layout() override { LayoutCenteredPanorama(frame_); }

 private:
  LayoutFrameContext& frame_;
};
