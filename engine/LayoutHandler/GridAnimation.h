#pragma once

#include "KetrelTypes.h"
#include "LayoutHandler/IdSet.h"

// One cell's move in grid mode: from where the cell was towards the cell, over frame_count frames.
struct grid_animation {
  static constexpr int kLinear = 0;
  static constexpr int kEaseIn = 1;
  static constexpr int kEaseOut = 2;
  static constexpr int kEaseInOut = 3;

  rect from{0, 0, 0, 0, -1};
  rect to{0, 0, 0, 0, -1};
  int frame = 0;
  int frame_count = 0;
  int easing = kLinear;
  IdSet ids;  // rect ids of the cell's content
  int key_id = -1;

  // Eased progress in [0, 1]; a move without length is already done.
  float _animation_progress() const;
  // from + progress x (to - from) per coordinate, id -1.
  rect current_rect() const;
};
