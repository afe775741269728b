// One layout frame with eight people: intake, snapshot and publication around eight fitted pairs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "AllocationMeter.h"
#include "LayoutHandler/BufferLayoutHandler.h"

namespace {

// The handler, input lists and output buffer are set up before the loop, so their own allocations
// stay out of the meter. Each call of this function starts with a new handler and must warm up
// again.
void BM_LayoutFrameEightPeople(benchmark::State& state) {
  BufferLayoutHandler handler;
  handler.Init(true, 3840, 640, 1920, 1080, 1920, 320, false);
  std::vector<rect> tracked, untracked;
  for (int i = 0; i < 8; ++i) {
    // The eight people are 460 apart, from x = 100 to 3320, so the last one ends at 3500, inside
    // the 3840-wide panorama. Ids run from 1 to 8; even ids are tracked and odd ones untracked.
    rect r{static_cast<float>(100 + i * 460), 80.0f + 10.0f * i, 180.0f, 360.0f, i + 1};
    (i % 2 ? tracked : untracked).push_back(r);
  }
  const int pins[1] = {3};
  std::vector<roi_pair> out(64);
  int count = 0;
  WarmAllocationMeter meter;
  for (auto _ : state) {
    meter.BeginFrame();
    handler.SetRects(tracked, untracked);
    handler.SetPinIds(1, pins);
    handler.DoBufferLayout_ROIPairs();
    // What a cell layout does per person: fill, centre and enlarge into a cell, then emit.
    for (int i = 0; i < 8; ++i) {
      // Integer division picks the row and the remainder the column: i = 5 gives column 1, row 1,
      // so x = 480 and y = 705. The last cell ends at 1910 x 1070, within the 1920 x 1080 output.
      const rect cell{static_cast<float>((i % 4) * 480), 330.0f + static_cast<float>(i / 4) * 375.0f, 470.0f,
                      365.0f, -1};
      const rect& person = handler.all_rects()[i];
      const roi_pair preview = handler.frame().fit.PreviewRectLayout(person, cell, 21, false);
      // Reuses the scale that the preview found for the same person and cell.
      handler.frame().fit.LayoutRect(person, cell, 21, i == 2, preview.scale, 0, -1, 0);
    }
    handler.UpdateUserQueryData();
    handler.GetDisplayViewROIPairCount(1, &count);
    handler.GetDisplayViewROIPairs(1, static_cast<int>(out.size()), out.data());
    benchmark::DoNotOptimize(out.data());
    meter.EndFrame();
  }
  meter.Report(state);
}
BENCHMARK(BM_LayoutFrameEightPeople)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
