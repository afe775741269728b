// One layout frame with eight people: intake, snapshot and publication around eight fitted pairs.

// The counting operator new below allocates with malloc, which the library's delete frees; GCC
// cannot see that pairing.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "LayoutHandler/BufferLayoutHandler.h"

// Counts heap allocations so the report shows whether a warm frame allocates.
namespace {
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

namespace {

// The first frames fill the engine's reused lists; only later ones count as warm.
constexpr long kWarmUpFrames = 600;


void BM_LayoutFrameEightPeople(benchmark::State& state) {
  BufferLayoutHandler handler;
  handler.Init(true, 3840, 640, 1920, 1080, 1920, 320, false);
  std::vector<rect> tracked, untracked;
  for (int i = 0; i < 8; ++i) {
    rect r{static_cast<float>(100 + i * 460), 80.0f + 10.0f * i, 180.0f, 360.0f, i + 1};
    (i % 2 ? tracked : untracked).push_back(r);
  }
  const int pins[1] = {3};
  std::vector<roi_pair> out(64);
  int count = 0;
  long allocations = 0;
  long warm_allocations = 0;
  long frames = 0;
  for (auto _ : state) {
    const long before = g_allocations.load(std::memory_order_relaxed);
    handler.SetRects(tracked, untracked);
    handler.SetPinIds(1, pins);
    handler.DoBufferLayout_ROIPairs();
    // What a cell layout does per person: fill, centre and enlarge into a cell, then emit.
    for (int i = 0; i < 8; ++i) {
      const rect cell{static_cast<float>((i % 4) * 480), 330.0f + static_cast<float>(i / 4) * 375.0f, 470.0f,
                      365.0f, -1};
      const rect& person = handler.all_rects()[i];
      const roi_pair preview = handler.PreviewRectLayout(person, cell, 21, false);
      handler.LayoutRect(person, cell, 21, i == 2, preview.scale, 0, -1, 0);
    }
    handler.UpdateUserQueryData();
    handler.GetDisplayViewROIPairCount(1, &count);
    handler.GetDisplayViewROIPairs(1, static_cast<int>(out.size()), out.data());
    benchmark::DoNotOptimize(out.data());
    const long frame_allocations = g_allocations.load(std::memory_order_relaxed) - before;
    allocations += frame_allocations;
    if (++frames > kWarmUpFrames) warm_allocations += frame_allocations;
  }
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["warm_allocs_per_frame"] = static_cast<double>(warm_allocations) /
                                            static_cast<double>(std::max(1L, frames - kWarmUpFrames));
  // Once warm, a layout frame must not touch the heap.
  if (warm_allocations > 0) state.SkipWithError("warm layout frames allocate");
}
BENCHMARK(BM_LayoutFrameEightPeople)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
