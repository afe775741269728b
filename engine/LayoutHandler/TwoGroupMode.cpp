// Two-group mode: the people split into two groups shown side by side under the banner, each
// cell as wide as its group's share of the panorama. Boxes are held against small movements and
// every pair glides from where it was last frame, so cells change width smoothly.

#include "LayoutHandler/TwoGroupMode.h"

#include <algorithm>

#include "LayoutHandler/LayoutGeometry.h"
#include "LayoutHandler/SharedLayouts.h"
#include "SaturatingCast.h"

namespace {

// No group gets less than this share of the width, however narrow it is.
constexpr float kMinOccupyFactor = 0.1f;

// Even cell width; a share that is not a number (an output without width) gives no cell.
float EvenWidth(float share, int total) {
  const float w = share * static_cast<float>(total);
  if (!(w >= 0.0f && w < 2147483648.0f)) return 0.0f;
  return static_cast<float>(SaturatingInt(w) & ~1);
}

}  // namespace

void TwoGroupMode::Reset(LayoutReset, const LayoutSettings&) {
  prev_two_groups_.clear();
  prev_two_group_pairs_.clear();
}

void TwoGroupMode::GetOccupyFactors(std::vector<float>& factors, const std::vector<roi_group>& groups,
                                          float total) {
  factors.clear();
  if (groups.empty()) return;
  float sum = 0.0f;
  for (const roi_group& g : groups) {
    const float f = std::max(kMinOccupyFactor, g.bbox.width / total);
    factors.push_back(f);
    sum += f;
  }
  for (float& f : factors) f /= sum;
}

void TwoGroupMode::TwoGroupModeLayout() {
  const PanoramaGeometry& g = frame_.geometry;
  const RenderConfig& config = frame_.config;
  frame_.speakers.UpdateSpeakers(true, frame_.all_rects);
  LayoutSourceRange(frame_, 0);
  const rect area = AreaBelowBanner(frame_);
  const float gap = static_cast<float>(g.cell_gap);
  if (frame_.all_rects.empty()) {
    LayoutRectUserDefault(frame_, area);
    return;
  }

  const float w = config.update_weight;
  two_group_previous_.clear();
  for (const auto& [group, tolerance] : prev_two_groups_) two_group_previous_.push_back(group);
  two_groups_.clear();
  frame_.grouping.GroupRects_TwoThreshold(two_groups_, frame_.all_rects, two_group_previous_);
  frame_.grouping.GreedyMergeIntoTwoGroup(two_groups_);

  if (config.stable_roi) {
    const int tol_min = config.stable_tolerance_min;
    const size_t n = std::min(prev_two_groups_.size(), two_groups_.size());
    std::vector<std::pair<roi_group, int>>& records = two_group_records_;
    records.clear();
    for (size_t i = 0; i < two_groups_.size(); ++i) {
      roi_group& group = two_groups_[i];
      int tolerance = tol_min;
      if (i < n) {
        const auto& [previous, previous_tolerance] = prev_two_groups_[i];
        tolerance = previous_tolerance;
        frame_.HoldOrGlide(group.bbox, previous.bbox, tolerance);
      }
      records.emplace_back(group, tolerance);
    }
    prev_two_groups_.swap(records);
  } else {
    prev_two_groups_.clear();
  }

  GetOccupyFactors(two_group_factors_, two_groups_, static_cast<float>(g.out_w));
  std::vector<roi_pair>& pairs = frame_.main_set.rois;
  pairs.clear();
  float x = 0.0f;
  for (size_t i = 0; i < two_groups_.size(); ++i) {
    const roi_group& group = two_groups_[i];
    const rect& box = group.bbox;
    const float width = EvenWidth(two_group_factors_[i], g.out_w);
    bool speaking = false;
    if (config.beamforming)
      for (const rect& m : group.rects)
        if (frame_.speakers.IsHighlightedSpeaker(m.id)) speaking = true;
    roi_pair pair;
    pair.src_rect = box;
    pair.dst_rect = rect{x, area.y, width, area.height, -1};
    pair.scale = std::min({frame_.EnlargeLimit(), width / box.width, area.height / box.height});
    pair.edge_flags = speaking ? kEdgeAll : 0;
    pair.tag_id = box.id;
    pair.type = -1;
    pairs.push_back(pair);
    x = x + gap + width;
  }

  const size_t smoothed = std::min(prev_two_group_pairs_.size(), pairs.size());
  for (size_t i = 0; i < smoothed; ++i) {
    roi_pair& p = pairs[i];
    const roi_pair& q = prev_two_group_pairs_[i];
    p.src_rect = frame_.BlendTowards(p.src_rect, q.src_rect);
    const rect dst = WeightedRect(p.dst_rect, q.dst_rect, w);
    p.dst_rect = rect{dst.x, dst.y, dst.width, dst.height, p.dst_rect.id};
    // Packed behind the previous cell as it is after its own smoothing.
    if (i > 0) p.dst_rect.x = gap + (pairs[i - 1].dst_rect.x + pairs[i - 1].dst_rect.width);
    p.scale = p.scale * w + q.scale * (1.0f - w);
  }
  prev_two_group_pairs_ = pairs;

  // Straight to the fit chain: these pairs do not pass LayoutRect, so mirroring does not apply.
  frame_.fit.PushToLayoutBuffer(frame_.main_set, kFitFill | kFitReduceHeight, kOutputDisplayView);
}
