/*
 * Gives both pools the same thread count: the caller's when positive, otherwise one taken from the
 * hardware.
 */
#include "MetalContext.h"

#include <algorithm>
#include <string>
#include <thread>

namespace {

int DefaultThreads() {
  const unsigned hardware = std::thread::hardware_concurrency();
  // hardware_concurrency() returns 0 when the count is unknown; the clamp makes that 1, and turns
  // 16 into 4.
  return static_cast<int>(std::clamp(hardware, 1u, 4u));
}

}  // namespace

MetalContext::MetalContext(int threads, RenderLog& log) {
  const int count = threads > 0 ? threads : DefaultThreads();
  effects_ = std::make_unique<WorkerPool>(count);
  layout_ = std::make_unique<WorkerPool>(count);
  log.info("MetalContext: compute queues with " + std::to_string(count) + " threads each");
}

MetalContext& MetalContext::shared() {
  static MetalContext context;
  return context;
}
