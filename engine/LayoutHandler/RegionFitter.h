#pragma once

#include <cstdint>
#include <vector>

#include "KetrelLayoutTypes.h"
#include "LayoutHandler/LayoutSettings.h"
#include "LayoutHandler/PairLists.h"
#include "LayoutHandler/PanoramaGeometry.h"
#include "LayoutHandler/RenderSet.h"

class LiveLayoutSettings;

// Fit steps of PushToLayoutBuffer / PreviewLayout.
inline constexpr int kFitFill = 1;
inline constexpr int kFitReduceHeight = 2;
inline constexpr int kFitCenter = 4;
inline constexpr int kFitEnlarge = 16;

// Working list that PushToLayoutBuffer appends to.
using OutputConfig = int;
inline constexpr OutputConfig kOutputEditView = 0;
inline constexpr OutputConfig kOutputDisplayView = 1;
inline constexpr OutputConfig kOutputDefaultLogo = 2;

// Turns a display mode's (source, destination) decisions into finished pairs: the fit chain
// adapts source and destination to each other and rounds them to even pixels, and the pairs go
// to the frame's working lists. Reads the frame's snapshot, except the mirror flag and the
// speaking colour, which it reads live.
class RegionFitter {
 public:
  RegionFitter(const PanoramaGeometry& geometry, const RenderConfig& config, const LiveLayoutSettings& live,
               render_set& main_set, PairLists& working)
      : geometry_(geometry), config_(config), live_(live), main_set_(main_set), working_(working) {}
  RegionFitter(const RegionFitter&) = delete;
  RegionFitter& operator=(const RegionFitter&) = delete;

  // Emits one display-view pair through the main render set.
  void LayoutRect(const rect& src, const rect& dst, int fit_flags, bool border, float scale, uint32_t icon_flags,
                  int tag_id, Ketrel_RectType type);
  void PushToLayoutBuffer(render_set& set, int fit_flags, OutputConfig config);
  render_set PreviewLayout(const render_set& set, int fit_flags) const;
  void ReduceToDstRect(render_set& set) const;
  void FillUpDstRect(render_set& set, bool reduce_height) const;
  void ReduceDstHeight(render_set& set, const float& height) const;
  void EnlargeToRemoveEmptyArea(render_set& set) const;
  void CenterizeInDstRect(render_set& set) const;
  void CropAndResizeRenderSet(render_set& set) const;
  roi_pair PreviewRectLayout(rect src, rect dst, int fit_flags, bool border, float scale) const;
  roi_pair PreviewRectLayout(rect src, rect dst, int fit_flags, bool border) const;
  roi_pair PreviewRectLayout_MinHeight(rect src, rect dst, int fit_flags, bool border, float scale) const;
  roi_pair PreviewRectLayout_MinHeight(rect src, rect dst, int fit_flags, bool border) const;
  void EnlargeRectWidth(rect& r, int extend) const;
  void EnlargeRectWidth(std::vector<rect>& rects, int extend) const;
  void ScaleRectWidth(std::vector<rect>& rects, float factor) const;
  void MirrorRect(rect& r, int width) const;
  void MirrorRects(std::vector<rect>& rects, int width) const;

 private:
  std::vector<roi_pair>* WorkingList(OutputConfig config);
  float EnlargeLimit() const { return config_.enlarge_scale_limit; }

  const PanoramaGeometry& geometry_;
  const RenderConfig& config_;
  const LiveLayoutSettings& live_;
  render_set& main_set_;
  PairLists& working_;
  // Reused so that previews in a frame allocate nothing once warm.
  mutable render_set preview_set_;
};
