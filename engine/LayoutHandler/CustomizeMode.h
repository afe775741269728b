#pragma once

#include <utility>
#include <vector>

#include "KetrelTypes.h"
#include "LayoutHandler/DisplayModeLayout.h"
#include "LayoutHandler/LayoutFrameContext.h"

// Display mode 4: the banner over eight equal cells, people in order of their ids, the default
// logo in the cells left over.
class CustomizeMode : public DisplayModeLayout {
 public:
  explicit CustomizeMode(LayoutFrameContext& frame) : frame_(frame) {}

  // A display-mode change forgets the held rects.
  void Reset(LayoutReset reason, const LayoutSettings& settings) override;
  void Layout() override { CustomizeModeLayout(); }
  void CustomizeModeLayout();

  // The cells below the banner.
  void CustomizeModeLayout_Bottom(const rect& area);

  // Held source rects per id with their stable tolerances, and the eight cells.
  const std::vector<std::pair<rect, int>>& customize_previous_rects() const { return customize_prev_rects_; }
  const std::vector<rect>& customize_cells() const { return customize_cells_; }

 private:
  LayoutFrameContext& frame_;
  std::vector<std::pair<rect, int>> customize_prev_rects_;
  // The cells are built once for the area they fill.
  std::vector<rect> customize_cells_;
  rect customize_cells_area_{0, 0, 0, 0, -1};
  // Working list, kept so that warm frames reuse its storage.
  std::vector<std::pair<rect, int>> records_;
};
