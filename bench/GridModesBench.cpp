// One layout frame of the grid modes with eight people and a moving voice: plain grid (nine
// cells at most), grouped grid, grid picture-in-picture, customize and top-down.

// The counting operator new and delete below pair malloc with free; GCC cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "LayoutHandler/BufferLayoutHandler.h"
#include "LayoutHandler/ManualLayoutClock.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// The first frames fill the engine's reused lists; only later ones count as warm.
constexpr long kWarmUpFrames = 600;


// state.range(0): display mode; range(1): grid merge.
void BM_GridModeFrame(benchmark::State& state) {
  ManualLayoutClock clock{100000};
  BufferLayoutHandler handler{clock};
  handler.Init(true, 3840, 640, 1920, 1080, 1920, 320, false);
  handler.SetDisplayMode(static_cast<int>(state.range(0)));
  handler.EnableGridModeMerge(state.range(1) != 0);
  handler.SetGridModeGridMaximum(9);
  handler.EnableBeamforming(true);
  handler.SetFixedRect(7, {1000, 100, 960, 540, 99});
  std::vector<rect> tracked;
  for (int i = 0; i < 8; ++i)
    tracked.push_back({480.0f * static_cast<float>(i) + 40.0f, 80.0f + 10.0f * static_cast<float>(i), 190.0f,
                       350.0f, i + 1});
  std::vector<roi_pair> out(32);
  int count = 0;
  long allocations = 0;
  long warm_allocations = 0;
  long frames = 0;
  for (auto _ : state) {
    const long before = g_allocations.load(std::memory_order_relaxed);
    clock.Advance(33);
    const int talker = static_cast<int>((frames / 60) % 8);
    handler.SetRects(tracked, {});
    handler.AddVoiceAngle(true, 180 - 45 * talker - 20);
    handler.DoBufferLayout_ROIPairs();
    handler.GetDisplayViewROIPairCount(1, &count);
    if (count <= static_cast<int>(out.size())) handler.GetDisplayViewROIPairs(1, count, out.data());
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
BENCHMARK(BM_GridModeFrame)
    ->ArgNames({"mode", "merge"})
    ->Args({3, 0})
    ->Args({3, 1})
    ->Args({7, 0})
    ->Args({4, 0})
    ->Args({2, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
