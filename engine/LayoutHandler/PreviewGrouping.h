#pragma once

#include <vector>

#include "KetrelTypes.h"
#include "LayoutHandler/GroupInfo.h"
#include "LayoutHandler/LayoutSettings.h"
#include "LayoutHandler/PanoramaGeometry.h"
#include "LayoutHandler/RoiGroup.h"

class RegionFitter;
class SpeakerTracking;

// Grouping by the crop a group would show in a preview area, used by the group-by-preview
// variants of grid and compose mode (no caller in this system). Keeps no state.
class PreviewGrouping {
 public:
  PreviewGrouping(const PanoramaGeometry& geometry, const RenderConfig& config, const RegionFitter& fit,
                  const SpeakerTracking& speakers)
      : geometry_(geometry), config_(config), fit_(fit), speakers_(speakers) {}

  // Groups rects (walked in the order of ids) by preview crop; pinned_count drops by the pinned
  // rects too small to form a group.
  void GroupRectsByPreview(std::vector<roi_group>& groups, std::vector<preview_group_info>& infos,
                           const std::vector<rect>& rects, const std::vector<int>& ids,
                           const std::vector<int>& speaking, int& pinned_count, const rect& area,
                           int fit_flags) const;
  // The same over an order built from the pins, the speaker list and the rest.
  void GroupRectsByPreview(std::vector<roi_group>& groups, std::vector<preview_group_info>& infos,
                           int& pinned_count, const std::vector<rect>& rects, const rect& preview_area,
                           int flags) const;

 private:
  const PanoramaGeometry& geometry_;
  const RenderConfig& config_;
  const RegionFitter& fit_;
  const SpeakerTracking& speakers_;
};
