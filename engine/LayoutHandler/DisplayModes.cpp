#include "LayoutHandler/DisplayModes.h"

#include <algorithm>

DisplayModes::DisplayModes(LayoutFrameContext& frame)
    : compose(frame),
      focus(frame),
      top_down(frame),
      grid(frame),
      customize(frame),
      speaker(frame),
      two_group(frame),
      grid_pip(frame),
      centered_panorama(frame) {
  by_mode_[0] = &compose;
  by_mode_[1] = &focus;
  by_mode_[2] = &top_down;
  by_mode_[3] = &grid;
  by_mode_[4] = &customize;
  by_mode_[5] = &speaker;
  by_mode_[6] = &two_group;
  by_mode_[7] = &grid_pip;
  by_mode_[8] = &centered_panorama;
  by_mode_[9] = &speaker;
}

DisplayModeLayout* DisplayModes::ForMode(Ketrel_DisplayMode mode) {
  return mode >= 0 && mode < kModeCount ? by_mode_[static_cast<size_t>(mode)] : nullptr;
}

void DisplayModes::Reset(LayoutReset reason, const LayoutSettings& settings) {
  const auto begin = by_mode_.begin();
  for (auto at = begin; at != by_mode_.end(); ++at)
    if (*at && std::find(begin, at, *at) == at) (*at)->Reset(reason, settings);
}
