#pragma once

#include <vector>

#include "KetrelLayoutTypes.h"

// The five pair lists of a frame, as the frame fills them (working) or as the queries read them
// (published).
struct PairLists {
  std::vector<roi_pair> edit_image;
  std::vector<roi_pair> display_image;
  std::vector<roi_pair> display_logo;
  std::vector<roi_pair> edit_border;
  std::vector<roi_pair> display_border;  // no caller fills it: display borders travel in edge_flags

  // Keeps the lists' storage, so a warm frame refills them without allocating.
  void clear() {
    edit_image.clear();
    display_image.clear();
    display_logo.clear();
    edit_border.clear();
    display_border.clear();
  }
};
