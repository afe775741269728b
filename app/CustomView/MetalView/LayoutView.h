#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "KetrelRoiPair.h"
#include "MetalManager.h"
#include "RegionProjection.h"
#include "RenderLog.h"
#include "compute/LayoutKernel.h"
#include "compute/WorkerPool.h"
#include "video/FreshBufferSource.h"
#include "video/PixelBufferPool.h"

enum class LayoutMode : int { control = 0, navigator = 1 };

// Composes a picture from the effect picture (NV12; only what the regions read is converted) and
// the region pairs of the last layout result.
// Navigator mode draws the output picture straight into a new shared-memory buffer at every
// draw (BGRA at the navigator size) and hands that buffer itself to MetalManager::vxdPixelBuffer
// for the relay, so a picture already sent is never drawn into again; control mode draws the
// panorama preview under the overlay. Main thread only; draws only when refresh() is called.
//
// Without an effect picture, with an empty region list or without the thumbnail image nothing is
// drawn and the last picture and read-back stay.
class LayoutView {
 public:
  // Runs setup(): images "lookup.png" and "img_thumbnail_default.png" from `resourceDir`.
  LayoutView(MetalManager& manager, WorkerPool& queue, std::filesystem::path resourceDir,
             RenderLog& log = NullRenderLog::instance());
  // A view takes back the output picture it handed to the manager, which outlives it, unless
  // another view's picture took its place.
  ~LayoutView();
  LayoutView(const LayoutView&) = delete;
  LayoutView& operator=(const LayoutView&) = delete;

  void setup();
  // Reads the source size, updates the control height (1280 x even(h)) and draws.
  void refresh();
  void drawLayout();
  // Rebuilds srcList and dstList: always 20 entries each, blank past the end of the list.
  void updateRoiList();
  void appendRoiPair(const KetrelRoiPair& pair);
  // A copy of the drawable, from `pool` when given (it must hold BGRA of the drawable's size),
  // else from the view's own pool. Null with "#### MetalManager isBusy" while a read-back runs.
  std::shared_ptr<PixelBuffer> texture_to_pixelBuffer(PixelBufferPool* pool);
  // R, G, B, A premultiplied, the size rounded half away from zero; empty when either is empty.
  static cv::Mat image_to_texture(const cv::Mat& image, SizeF size);

  // The last drawn picture (BGRA at the drawable size); null before the first draw.
  std::shared_ptr<const PixelBuffer> drawable() const { return drawable_; }
  // Projected-region maps built so far (a map is kept while its region stays the same).
  int projectionMapBuilds() const { return kernel_.mapBuilds(); }

  bool activate_filter = false;
  LayoutMode mode = LayoutMode::navigator;
  std::vector<KetrelRoiPair> roiPairList;
  cv::Mat lookup, thumbnail;
  std::vector<RoiProperty> srcList, dstList;
  cv::Mat lookup_texture_in, thumbnail_texture_in;
  int src_width = 0;
  int src_height = 0;
  // Camera projection state and field-of-view settings for projected regions; the sizes are
  // filled in by the view.
  ProjectionContext projectionState;
  // The speaker colour, 0 to 255 per channel (the border colour of the output picture).
  int speakColorR = 0, speakColorG = 0, speakColorB = 0;

 private:
  SizeF drawableSize() const;
  void draw(const PixelBuffer& source);
  // The buffer the next picture is drawn into (null when none can be made).
  std::shared_ptr<PixelBuffer> nextDrawable(int width, int height);

  MetalManager& manager_;
  RenderLog& log_;
  std::filesystem::path resource_dir_;
  LayoutKernel kernel_;
  std::shared_ptr<PixelBuffer> drawable_;
  std::unique_ptr<PixelBufferPool> readback_pool_;
  std::weak_ptr<PixelBuffer> published_;  // the last picture handed to vxdPixelBuffer
  std::unique_ptr<FreshBufferSource> output_buffers_;  // navigator mode: one buffer per picture
};
