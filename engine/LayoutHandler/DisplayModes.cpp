/*
 * Builds the layout objects over one shared frame context and fills two tables of pointers to
 * them, one indexed by mode value for dispatch and one without repeats for resets.
 */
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
  // Slots 5 and 9 hold the same object; the search over the filled part of layouts_ skips the
  // repeat, so Reset reaches it once.
  for (DisplayModeLayout* mode : by_mode_)
    if (mode && std::find(layouts_.begin(), layouts_.begin() + layout_count_, mode) == layouts_.begin() + layout_count_)
      layouts_[layout_count_++] = mode;
}

void DisplayModes::Reset(LayoutReset reason, const LayoutSettings& settings) {
  for (size_t i = 0; i < layout_count_; ++i) layouts_[i]->Reset(reason, settings);
}
