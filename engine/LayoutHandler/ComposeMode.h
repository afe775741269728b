#pragma once

#include <utility>
#include <vector>

#include "KetrelTypes.h"
#include "LayoutHandler/DisplayModeLayout.h"
#include "LayoutHandler/GroupInfo.h"
#include "LayoutHandler/LayoutFrameContext.h"
#include "LayoutHandler/RoiGroup.h"

// Display mode 0: the panorama banner across the top and, below it, up to eight cells of
// people: pinned people first, then the groups left to right from the base position.
class ComposeMode : public DisplayModeLayout {
 public:
  explicit ComposeMode(LayoutFrameContext& frame) : frame_(frame) {}

  // A display-mode change empties the history.
  void Reset(LayoutReset reason, const LayoutSettings& settings) override;
  void Layout() override { ComposeModeLayout(); }
  void ComposeModeLayout();

  // The banner alone.
  void ComposeModeLayout_Top();
  // The cells of `area` grouped by preview crop instead; no caller in this system.
  void ComposeModeLayout_Bottom_Group(const rect& area);
  // `count` (1 to 8) cells over `area` in one or two rows with gap g; other counts change nothing.
  static void GetDisplayRects_Full(std::vector<rect>& cells, int count, int g, rect area);

 private:
  void ComposeModeLayout_Bottom_Default(const rect& area);

  LayoutFrameContext& frame_;
  // The groups shown last frame, in cell order, with their stable tolerances.
  std::vector<std::pair<roi_group, int>> prev_compose_groups_;
  // Working lists, kept so that warm frames reuse their storage.
  std::vector<roi_group> compose_groups_;
  std::vector<roi_group> compose_display_;
  std::vector<roi_group> compose_previous_;
  std::vector<rect> compose_cells_;
  std::vector<rect> compose_rects_;
  std::vector<std::pair<roi_group, int>> compose_records_;
  std::vector<roi_group> preview_groups_;
  std::vector<preview_group_info> preview_infos_;
};
