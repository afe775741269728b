#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>
#include <utility>

#include "MetalManager.h"
#include "RenderLog.h"
#include "compute/EffectsKernel.h"
#include "compute/WorkerPool.h"
#include "video/PixelBufferPool.h"

// The effects pass's parameter block, as a GPU kernel would read it (24 bytes).
struct EffectProperty {
  float brightness = 0.0f;
  float gamma = 0.0f;
  float denoise = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  bool mirror = false;
  bool operator==(const EffectProperty&) const = default;
};
static_assert(sizeof(EffectProperty) == 24);

// Reserved for the camera manager; the view never calls it.
class MetalViewDelegate {
 public:
  virtual ~MetalViewDelegate() = default;
};

// Runs the effects pass once per frame the frame road announces, on the frame road's thread:
// camera frame (MetalManager::pixelBuffer) + previous output -> new NV12 output, which is both
// the next pass's reference and the effect picture the views draw from, published whole in
// MetalManager::effectTexture(). No BGRA picture of the frame is made: the views convert only
// what they draw.
//
// The previous output is used only when it has the frame's size and was made with the same
// mirror setting; otherwise the pass runs as if there were none. The very first pass has no
// previous output: it warns "effectsPixelBuffer is nil" and publishes nothing yet. Outputs come
// from a pool and are never written again once made, so a published picture stays whole; a warm
// pass allocates nothing. Passes never overlap (a binary semaphore), whatever thread calls.
class EffectView : public std::enable_shared_from_this<EffectView> {
 public:
  static constexpr const char* effectsKernel = "effectsKernel";

  // Made and set up (subscribed to `manager`); both references must outlive the view.
  static std::shared_ptr<EffectView> create(MetalManager& manager, WorkerPool& queue,
                                            RenderLog& log = NullRenderLog::instance());
  EffectView(MetalManager& manager, WorkerPool& queue, RenderLog& log);

  // Subscribes to the manager with a handler that holds the view weakly.
  void setupMetal();
  // One pass; returns at once when there is no frame.
  void applyEffects();

  // Grid of a GPU dispatch over the frame: 16 x 16 threads, (w / 16 + 1) x (h / 16 + 1) groups.
  struct Grid {
    int groupsX, groupsY, threadsX, threadsY;
  };
  static Grid threadgroupGrid(int width, int height) { return {width / 16 + 1, height / 16 + 1, 16, 16}; }

  // The parameter block of the last pass that ran the kernel.
  EffectProperty lastProperty() const;
  // The previous pass's NV12 output (the next pass's reference).
  std::shared_ptr<const PixelBuffer> effectsPixelBuffer() const;

  MetalViewDelegate* outputDelegate = nullptr;

 private:
  bool preparePools(int width, int height);

  MetalManager& manager_;
  RenderLog& log_;
  EffectsKernel kernel_;
  std::binary_semaphore lock_{1};
  std::unique_ptr<PixelBufferPool> output_pool_;
  // Written only inside a pass; the mutex lets tests and other threads look at them.
  mutable std::mutex state_mutex_;
  std::shared_ptr<PixelBuffer> effects_pixel_buffer_;
  bool reference_mirror_ = false;
  EffectProperty last_property_;
};
