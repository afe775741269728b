// Region grouping over many rects (last frame's groups known, as in a running compose or
// two-group view), and whole frames of those modes with very many regions.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "LayoutHandler/BufferLayoutHandler.h"

namespace {

std::vector<rect> ScatteredRects(int count) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> x(0.0f, 3700.0f), y(0.0f, 500.0f), side(20.0f, 140.0f);
  std::vector<rect> rects;
  for (int i = 0; i < count; ++i) rects.push_back({x(random), y(random), side(random), side(random), i + 1});
  return rects;
}

void BM_GroupRectsTwoThreshold(benchmark::State& state) {
  BufferLayoutHandler handler;
  handler.Init(true, 3840, 640, 1920, 1080, 1920, 320, false);
  handler.SetROIGroupThreshold(30, 60);
  handler.SetDisplayMode(6);
  handler.DoBufferLayout_ROIPairs();  // takes the thresholds into the frame settings
  const std::vector<rect> rects = ScatteredRects(static_cast<int>(state.range(0)));
  std::vector<roi_group> previous, groups;
  handler.frame().grouping.GroupRects_TwoThreshold(previous, rects, {});
  for (auto _ : state) {
    groups.clear();
    handler.frame().grouping.GroupRects_TwoThreshold(groups, rects, previous);
    benchmark::DoNotOptimize(groups.data());
  }
  state.counters["groups"] = static_cast<double>(groups.size());
}
BENCHMARK(BM_GroupRectsTwoThreshold)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

// Mode 0 (compose) and mode 6 (two groups) with 10,000 regions: each frame must end promptly.
void BM_ModeFrameTenThousandRegions(benchmark::State& state) {
  BufferLayoutHandler handler;
  handler.Init(true, 3840, 640, 1920, 1080, 1920, 320, false);
  handler.SetDisplayMode(static_cast<int>(state.range(0)));
  const std::vector<rect> rects = ScatteredRects(10000);
  handler.SetRects(rects, {});
  for (auto _ : state) handler.DoBufferLayout_ROIPairs();
}
BENCHMARK(BM_ModeFrameTenThousandRegions)->Arg(0)->Arg(6)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
