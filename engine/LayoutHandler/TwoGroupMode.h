#pragma once

#include <utility>
#include <vector>

#include "KetrelLayoutTypes.h"
#include "LayoutHandler/DisplayModeLayout.h"
#include "LayoutHandler/LayoutFrameContext.h"
#include "LayoutHandler/RoiGroup.h"

// Display mode 6: the people in two groups side by side under the banner, each cell as wide as
// its group's share of the panorama.
class TwoGroupMode : public DisplayModeLayout {
 public:
  explicit TwoGroupMode(LayoutFrameContext& frame) : frame_(frame) {}

  // Every reason empties both histories.
  void Reset(LayoutReset reason, const LayoutSettings& settings) override;
  void Layout() override { TwoGroupModeLayout(); }
  void TwoGroupModeLayout();

  // Each group's share of `total`, at least a tenth, normalised to sum 1.
  static void GetOccupyFactors(std::vector<float>& factors, const std::vector<roi_group>& groups, float total);

 private:
  LayoutFrameContext& frame_;
  // Last frame's groups with their stable tolerances, and its pairs.
  std::vector<std::pair<roi_group, int>> prev_two_groups_;
  std::vector<roi_pair> prev_two_group_pairs_;
  // Working lists, kept so that warm frames reuse their storage.
  std::vector<roi_group> two_groups_;
  std::vector<roi_group> two_group_previous_;
  std::vector<float> two_group_factors_;
  std::vector<std::pair<roi_group, int>> two_group_records_;
};
