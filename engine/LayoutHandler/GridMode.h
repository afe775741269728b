#pragma once

#include <utility>
#include <vector>

#include "KetrelTypes.h"
#include "LayoutHandler/DisplayModeLayout.h"
#include "LayoutHandler/GridAnimation.h"
#include "LayoutHandler/GroupInfo.h"
#include "LayoutHandler/IdSet.h"
#include "LayoutHandler/LayoutFrameContext.h"
#include "LayoutHandler/RoiGroup.h"
#include "LayoutHandler/TimeRect.h"

// Display mode 3: people in equal cells, at most nine. With grid merge off one person per cell
// (GridModeLayout); with it on people standing close together share a cell whose source is
// their group's box (GridModeLayout_GroupByDistance, in GridModeGrouping.cpp). Both keep a
// person or group in last frame's cell and hold its crop against small moves, and both can
// animate the cells' moves.
class GridMode : public DisplayModeLayout {
 public:
  explicit GridMode(LayoutFrameContext& frame) : frame_(frame) {}

  // A display-mode change empties the cell, group and animation histories.
  void Reset(LayoutReset reason, const LayoutSettings& settings) override;
  void Layout() override;

  // The content of one grid cell: its rect ids and the id that stands for it.
  using GridCellContent = std::pair<IdSet, int>;

  // ---- Plain grid ----
  void GridModeLayout();
  // Indices into the frame's all-rects list, which is sorted in place first.
  void GetGridLayoutDisplayIds(std::vector<int>& ids, int& pinned_count);
  void SortGridLayoutDisplayIds(std::vector<int>& ids, int pinned_count) const;
  // The cells where the contents are shown this frame, with grid animation the moving ones.
  std::vector<rect> GetGridModeDestinationRect(const std::vector<rect>& cells,
                                               const std::vector<GridCellContent>& groups);
  void GetGridModeDestinationRect(const std::vector<rect>& cells, const std::vector<GridCellContent>& groups,
                                  std::vector<rect>& out);

  // ---- Grouped grid ----
  void GridModeLayout_GroupByDistance();
  // Grouping by preview crop instead of distance; no caller in this system.
  void GridModeLayout_GroupByPreview();
  void GetGridLayoutDisplayIds_Group(std::vector<rect>& rects, std::vector<int>& ids, std::vector<int>& speaking,
                                     int& pinned_count);
  void GroupRectsByDistance(std::vector<roi_group>& groups, std::vector<group_info>& infos,
                            const std::vector<rect>& rects, const std::vector<int>& ids,
                            const std::vector<int>& speaking, const std::vector<roi_group>& previous,
                            int pinned_count) const;
  void SortGridLayoutGroups(std::vector<group_info>& infos, const std::vector<roi_group>& groups, int count,
                            int pinned_count) const;
  void SortGridLayoutGroups(std::vector<preview_group_info>& infos, const std::vector<roi_group>& groups,
                            int count, int pinned_count) const;
  static int GetLargeRectIdOfGroup(const roi_group& group);

  // Last plain grid frame's cells (shown source rect, stable tolerance), the cell moves of the
  // last animated frame, and last grouped frame's groups in cell order with their tolerances.
  const std::vector<std::pair<rect, int>>& prev_grid_cells() const { return prev_grid_cells_; }
  const std::vector<grid_animation>& grid_animations() const { return grid_animations_; }
  const std::vector<std::pair<roi_group, int>>& prev_grid_groups() const { return prev_grid_groups_; }

 private:
  // Candidates of a grouped grid frame and last frame's groups; false when the frame is skipped.
  bool GroupedGridCandidates(int& pinned_count);
  void BuildGridCells(int count, bool nine_cell_geometry);

  LayoutFrameContext& frame_;
  std::vector<std::pair<rect, int>> prev_grid_cells_;
  std::vector<grid_animation> grid_animations_;
  std::vector<std::pair<roi_group, int>> prev_grid_groups_;
  // Working lists, kept so that warm frames reuse their storage.
  std::vector<time_rect> speaker_candidates_;
  std::vector<int> grid_ids_;
  std::vector<int> grid_speaking_;
  std::vector<rect> grid_rects_;
  std::vector<rect> grid_cells_;
  std::vector<rect> grid_destinations_;
  std::vector<GridCellContent> grid_contents_;
  std::vector<roi_group> grid_groups_;
  std::vector<roi_group> grid_previous_;
  std::vector<group_info> grid_infos_;
  std::vector<preview_group_info> grid_preview_infos_;
  std::vector<grid_animation> grid_next_animations_;
  std::vector<std::pair<rect, int>> grid_records_;
  std::vector<std::pair<roi_group, int>> grid_group_records_;
};
