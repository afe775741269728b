// One layout frame per view that follows people: speaker mode (with and without the banner),
// two-group mode, the fixed-rect and auto-fit focus patterns and the centred panorama, on the
// 3840-wide panorama and on the 4992-wide camera frame, with eight people and a moving voice.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "AllocationMeter.h"
#include "LayoutHandler/BufferLayoutHandler.h"
#include "LayoutHandler/ManualLayoutClock.h"

namespace {

// state.range(0): display mode; range(1): focus pattern; range(2): panorama width.
void BM_LayoutView(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const int pattern = static_cast<int>(state.range(1));
  const int width = static_cast<int>(state.range(2));
  const int height = width == 4992 ? 1248 : 640;
  ManualLayoutClock clock{100000};
  BufferLayoutHandler handler{clock};
  handler.Init(true, width, height, 1920, 1080, 1920, 320, false);
  handler.SetDisplayMode(mode);
  handler.SetFocusModePattern(pattern);
  handler.EnableBeamforming(true);
  std::vector<rect> tracked;
  const float step = static_cast<float>(width) / 8.0f;
  for (int i = 0; i < 8; ++i)
    tracked.push_back({step * static_cast<float>(i) + 40.0f, 80.0f + 10.0f * static_cast<float>(i),
                       static_cast<float>(width) / 20.0f, static_cast<float>(height) * 0.55f, i + 1});
  std::vector<roi_pair> out(16);
  int count = 0;
  WarmAllocationMeter meter;
  for (auto _ : state) {
    meter.BeginFrame();
    clock.Advance(33);
    // A new talker every two seconds, so views hold, glide and slide.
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

void Views(benchmark::internal::Benchmark* b) {
  for (int width : {3840, 4992}) {
    b->Args({5, 1, width});  // speaker with banner
    b->Args({9, 1, width});  // speaker, full frame
    b->Args({6, 1, width});  // two groups
    b->Args({1, 1, width});  // focus, no fixed rect
    b->Args({1, 2, width});  // audio fit
    b->Args({1, 3, width});  // body fit
    b->Args({8, 1, width});  // centred panorama
  }
  b->ArgNames({"mode", "pattern", "width"});
}
BENCHMARK(BM_LayoutView)->Apply(Views)->Unit(benchmark::kMicrosecond)->MinTime(0.3);

}  // namespace

BENCHMARK_MAIN();
