#pragma once

#include "KetrelTypes.h"

// A grouped grid cell's group (an index into the frame's group list) and whether one of its
// members is a highlighted speaker.
struct group_info {
  int group_index = -1;
  bool highlighted = false;
};

// The same for grouping by preview crop, with the source crop the group would show when fitted
// to the preview area (all zero with id -1 for a pinned group).
struct preview_group_info {
  int group_index = -1;
  bool highlighted = false;
  rect preview_rect{0, 0, 0, 0, -1};
};
