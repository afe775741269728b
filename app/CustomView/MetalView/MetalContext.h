#pragma once

#include <memory>

#include "RenderLog.h"
#include "compute/WorkerPool.h"

// The compute side the rendering passes share. In place of a GPU device and its command queue
// it owns two CPU worker pools: one for the effects pass on the capture thread, one for the
// layout views on the main thread, so neither waits for the other. Both kernels are built in,
// so there is no library to load and nothing to cache per texture.
class MetalContext {
 public:
  // threads: per pool, the caller included; 0 picks min(4, hardware threads).
  explicit MetalContext(int threads = 0, RenderLog& log = NullRenderLog::instance());
  // Made by the first caller, never released.
  static MetalContext& shared();

  WorkerPool& effectsQueue() { return *effects_; }
  WorkerPool& layoutQueue() { return *layout_; }
  int threadsPerQueue() const { return effects_->threadCount(); }

 private:
  std::unique_ptr<WorkerPool> effects_;
  std::unique_ptr<WorkerPool> layout_;
};
