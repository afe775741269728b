#pragma once

#include <array>

#include "LayoutHandler/CenteredPanoramaMode.h"
#include "LayoutHandler/ComposeMode.h"
#include "LayoutHandler/CustomizeMode.h"
#include "LayoutHandler/DisplayModeLayout.h"
#include "LayoutHandler/FocusMode.h"
#include "LayoutHandler/GridMode.h"
#include "LayoutHandler/GridPipMode.h"
#include "LayoutHandler/LayoutFrameContext.h"
#include "LayoutHandler/SpeakerMode.h"
#include "LayoutHandler/TopDownMode.h"
#include "LayoutHandler/TwoGroupMode.h"

// One layout object per display mode over the handler's frame context, and the dispatch from
// a Ketrel_DisplayMode value to its layout. Speaker modes 5 and 9 share one object.
class DisplayModes {
 public:
  explicit DisplayModes(LayoutFrameContext& frame);
  DisplayModes(const DisplayModes&) = delete;
  DisplayModes& operator=(const DisplayModes&) = delete;

  // The layout of `mode`, or null for a value that lays out nothing.
  DisplayModeLayout* ForMode(Ketrel_DisplayMode mode) {
    return mode >= 0 && mode < kModeCount ? by_mode_[static_cast<size_t>(mode)] : nullptr;
  }
  // Tells every mode, once each.
  void Reset(LayoutReset reason, const LayoutSettings& settings);

  ComposeMode compose;
  FocusMode focus;
  TopDownMode top_down;
  GridMode grid;
  CustomizeMode customize;
  SpeakerMode speaker;
  TwoGroupMode two_group;
  GridPipMode grid_pip;
  CenteredPanoramaMode centered_panorama;

 private:
  static constexpr int kModeCount = 10;
  std::array<DisplayModeLayout*, kModeCount> by_mode_{};
  // Each layout once, for the resets.
  std::array<DisplayModeLayout*, kModeCount> layouts_{};
  size_t layout_count_ = 0;
};
