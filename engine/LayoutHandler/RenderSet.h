#pragma once

#include <cstdint>
#include <vector>

#include "KetrelLayoutTypes.h"

// One composition job: pairs staged from a source picture into a destination picture. The
// pictures are null when only the pair lists are wanted.
struct render_set {
  const uint8_t* src = nullptr;
  int src_width = 0;
  int src_height = 0;
  uint8_t* dst = nullptr;
  int dst_width = 0;
  int dst_height = 0;
  std::vector<roi_pair> rois;
};
