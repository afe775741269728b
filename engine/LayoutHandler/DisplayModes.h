#pragma once

#include <array>

#include "LayoutHandler/CenteredPanoramaLayout.h"
#include "LayoutHandler/ComposeModeLayout.h"
#include "LayoutHandler/CustomizeModeLayout.h"
#include "LayoutHandler/DisplayModeLayout.h"
#include "LayoutHandler/GridPipLayout.h"
#include "LayoutHandler/LayoutFrameContext.h"
#include "LayoutHandler/TopDownModeLayout.h"
#include "LayoutHandler/TwoGroupModeLayout.h"

// One layout object per display mode over the handler's frame context, and the dispatch from
// a Ketrel_DisplayMode value to its layout. Speaker modes 5 and 9 share one object.
class DisplayModes {
 public:
  explicit DisplayModes(LayoutFrameContext& frame);
  DisplayModes(const DisplayModes&) = delete;
  DisplayModes& operator=(const DisplayModes&) = delete;

  // The layout of `mode`, or null for a value that lays out nothing.
  DisplayModeLayout* ForMode(Ketrel_DisplayMode mode);
  // Tells every mode, once each.
  void Reset(LayoutReset reason, const LayoutSettings& settings);

  ComposeModeLayout compose;
  TopDownModeLayout top_down;
  CustomizeModeLayout customize;
  TwoGroupModeLayout two_group;
  GridPipLayout grid_pip;
  CenteredPanoramaLayout centered_panorama;

 private:
  static constexpr int kModeCount = 10;
  std::array<DisplayModeLayout*, kModeCount> by_mode_{};
};
