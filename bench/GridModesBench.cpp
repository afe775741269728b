// One layout frame of the grid modes with eight people and a moving voice: plain grid (nine
// cells at most), grouped grid, grid picture-in-picture, customize and top-down.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "AllocationMeter.h"
#include "LayoutHandler/BufferLayoutHandler.h"
#include "LayoutHandler/ManualLayoutClock.h"

namespace {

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
  WarmAllocationMeter meter;
  for (auto _ : state) {
    meter.BeginFrame();
    clock.Advance(33);
    const int talker = static_cast<int>((meter.frames() / 60) % 8);
    handler.SetRects(tracked, {});
    handler.AddVoiceAngle(true, 180 - 45 * talker - 20);
    handler.DoBufferLayout_ROIPairs();
    handler.GetDisplayViewROIPairCount(1, &count);
    if (count <= static_cast<int>(out.size())) handler.GetDisplayViewROIPairs(1, count, out.data());
    benchmark::DoNotOptimize(out.data());
    meter.EndFrame();
  }
  meter.Report(state);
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
