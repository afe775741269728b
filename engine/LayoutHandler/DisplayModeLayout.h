#pragma once

#include "LayoutHandler/LayoutSettings.h"

// Why a frame's snapshot makes the layouts forget what they carried from earlier frames.
enum class LayoutReset {
  kDisplayMode,   // the display mode changed: every mode starts afresh
  kFocusPattern,  // the focus pattern changed
  kBeamforming,   // beamforming was switched on or off
};

// One display mode's layout over the handler's frame context (LayoutFrameContext). It keeps its
// own history between frames and lays out a frame from the frame's regions and snapshot into the
// frame's working lists.
class DisplayModeLayout {
 public:
  virtual ~DisplayModeLayout() = default;

  // Forgets what `reason` makes this mode forget. `settings` are the user's settings the next
  // snapshot takes.
  virtual void Reset(LayoutReset reason, const LayoutSettings& settings) = 0;
  // Lays out the current frame.
  virtual void Layout() = 0;
};
