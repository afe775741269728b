#pragma once

#include <benchmark/benchmark.h>

// Heap allocations of a benchmark's frames. Linking AllocationMeter.cpp replaces the program's
// operator new with a counting one.
long HeapAllocations();

// Counts the allocations of each frame; the first frames fill the engine's reused lists, so only
// the later ones count as warm.
class WarmAllocationMeter {
 public:
  explicit WarmAllocationMeter(long warm_up_frames = 600) : warm_up_frames_(warm_up_frames) {}

  void BeginFrame() { before_ = HeapAllocations(); }
  void EndFrame();
  long frames() const { return frames_; }

  // Adds allocs_per_frame (every frame) and warm_allocs_per_frame, and fails the run when a warm
  // frame allocated: once warm, a layout frame must not touch the heap.
  void Report(benchmark::State& state) const;

 private:
  long warm_up_frames_;
  long before_ = 0;
  long frames_ = 0;
  long allocations_ = 0;
  long warm_allocations_ = 0;
};
