#pragma once

#include <vector>

#include "KetrelTypes.h"
#include "LayoutHandler/GroupInfo.h"
#include "LayoutHandler/LayoutSettings.h"
#include "LayoutHandler/NameTagLines.h"
#include "LayoutHandler/PanoramaGeometry.h"
#include "LayoutHandler/RoiGroup.h"

class SpeakerTracking;

// Grouping of people who stand close together, for the display modes that show groups. Its one
// state is where MergeIntoOneGroup360 last cut the ring. Frame thread only.
class RegionGrouping {
 public:
  RegionGrouping(const PanoramaGeometry& geometry, const RenderConfig& config, const SpeakerTracking& speakers,
                 const NameTagLines::LinesMap& name_lines, const std::vector<rect>& tracked_rects)
      : geometry_(geometry), config_(config), speakers_(speakers), name_lines_(name_lines),
        tracked_rects_(tracked_rects) {}
  RegionGrouping(const RegionGrouping&) = delete;
  RegionGrouping& operator=(const RegionGrouping&) = delete;

  void GroupRects_TwoThreshold(std::vector<roi_group>& out, const std::vector<rect>& rects,
                               const std::vector<roi_group>& previous) const;
  void GreedyMergeIntoTwoGroup(std::vector<roi_group>& groups) const;
  roi_group MergeIntoOneGroup360(std::vector<rect>& rects);
  bool GetNameTagIdAndTypeOfGroup(const roi_group& g, int& tag_id, Ketrel_IconType& type) const;
  void GroupRects(std::vector<roi_group>& out, const std::vector<rect>& rects) const;
  void MergeGroupByDistance(std::vector<roi_group>& groups, int count) const;
  void AddRectIntoGroup(roi_group& g, rect r) const;
  rect EstimateGroupBBAddRect(roi_group& g, rect r) const;

  // The panorama x range where MergeIntoOneGroup360 last cut the ring; y < x: none.
  int2 group_merge_seam_cut() const { return {seam_cut_left_, seam_cut_right_}; }
  // A display-mode change forgets the cut.
  void ResetGroupMergeSeamCut();

 private:
  const PanoramaGeometry& geometry_;
  const RenderConfig& config_;
  const SpeakerTracking& speakers_;
  const NameTagLines::LinesMap& name_lines_;
  const std::vector<rect>& tracked_rects_;
  int seam_cut_left_ = 0;
  int seam_cut_right_ = -1;
  std::vector<roi_group> merge_runs_;
};
