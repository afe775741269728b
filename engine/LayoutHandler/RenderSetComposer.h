#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "KetrelLayoutTypes.h"
#include "LayoutHandler/RenderSet.h"
#include "Utilities/NV12Scaler.h"

// Scales the pairs of a render set from its source NV12 picture into its destination picture.
// A source rect that runs across the 360-degree seam is split into two pieces first. Every read
// and write stays inside the two pictures, whatever the pairs say.
class RenderSetComposer {
 public:
  // Grows a scaler's tables so that they cover a source height and destination size.
  using GrowScaler = std::function<void(int src_h, int dst_w, int dst_h)>;

  // Draws with a scaler of its own.
  RenderSetComposer();
  // Draws with a scaler that its owner sizes through `grow`.
  RenderSetComposer(NV12Scaler& scaler, GrowScaler grow);

  // Grows the scaler's tables so that they cover these sizes; they never shrink.
  void UpdateScalarBuffer(int src_h, int dst_w, int dst_h);

  // Replaces the set's pairs by the pieces that are scaled.
  static void SplitCrossingRect(render_set& set);
  static void SplitCrossingRect(const render_set& set, std::vector<roi_pair>& pieces);

  // Scales every piece of the set; with show_scale, each piece is labelled with its scale
  // ("x1.500000"). The set itself is left as it is.
  void DrawRenderSet(const render_set& set, bool show_scale);

  const NV12Scaler& scaler() const { return scaler_; }

 private:
  void ScalePiece(const render_set& set, const roi_pair& piece);
  void GrowOwnScaler(int src_h, int dst_w, int dst_h);

  std::unique_ptr<NV12Scaler> own_scaler_;
  NV12Scaler& scaler_;
  GrowScaler grow_;
  int max_src_h_ = 0;
  int max_dst_w_ = 0;
  int max_dst_h_ = 0;
  std::vector<roi_pair> pieces_;  // reused from call to call
};
