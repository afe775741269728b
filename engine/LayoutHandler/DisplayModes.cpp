#include "LayoutHandler/DisplayModes.h"

DisplayModes::DisplayModes(LayoutFrameContext& frame)
    : compose(frame), top_down(frame), two_group(frame), centered_panorama(frame) {
  by_mode_[0] = &compose;
  by_mode_[2] = &top_down;
  by_mode_[6] = &two_group;
  by_mode_[8] = &centered_panorama;
}

DisplayModeLayout* DisplayModes::ForMode(Ketrel_DisplayMode mode) {
  return mode >= 0 && mode < kModeCount ? by_mode_[static_cast<size_t>(mode)] : nullptr;
}

void DisplayModes::Reset(LayoutReset reason, const LayoutSettings& settings) {
  DisplayModeLayout* const all[] = {&compose, &top_down, &two_group, &centered_panorama};
  for (DisplayModeLayout* mode : all) mode->Reset(reason, settings);
}
