/*
 * Replaces the global operator new with a counting one and turns its running total into per-frame
 * figures. BeginFrame stores the total and EndFrame takes the difference, so the two must bracket
 * each frame in pairs. The total is shared by all threads, so another thread's allocations during
 * a frame count towards it too.
 */
#include "AllocationMeter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

// The counting operator new pairs malloc with the library's free; GCC cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would be mistaken here for running out of memory.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

long HeapAllocations() { return g_allocations.load(std::memory_order_relaxed); }

void WarmAllocationMeter::EndFrame() {
  const long frame_allocations = HeapAllocations() - before_;
  allocations_ += frame_allocations;
  // With a warm-up of 600, frame 601 is the first to count as warm.
  if (++frames_ > warm_up_frames_) warm_allocations_ += frame_allocations;
}

void WarmAllocationMeter::Report(benchmark::State& state) const {
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations_), benchmark::Counter::kAvgIterations);
  // A run no longer than the warm-up has no warm frames; the floor of 1 then gives 0 instead of a
  // division by zero.
  state.counters["warm_allocs_per_frame"] =
      static_cast<double>(warm_allocations_) / static_cast<double>(std::max(1L, frames_ - warm_up_frames_));
  if (warm_allocations_ > 0) state.SkipWithError("warm layout frames allocate");
}
