// One compose frame with eight people: grouping, hold, eight fitted cells and the banner, with
// the speaker list kept current; and the same frame followed by the edit view.

#include <benchmark/benchmark.h>

#include <vector>

#include "LayoutHandler/BufferLayoutHandler.h"

namespace {

void SetUpEightPeople(BufferLayoutHandler& handler, std::vector<rect>& tracked, std::vector<rect>& untracked) {
  handler.Init(true, 3840, 640, 1920, 1080, 1920, 320, false);
  handler.EnableBeamforming(true);
  for (int i = 0; i < 8; ++i) {
    const rect r{static_cast<float>(100 + i * 460), 80.0f + 10.0f * i, 180.0f, 360.0f, i + 1};
    (i % 2 ? tracked : untracked).push_back(r);
  }
}

void BM_ComposeFrameEightPeople(benchmark::State& state) {
  BufferLayoutHandler handler;
  std::vector<rect> tracked, untracked;
  SetUpEightPeople(handler, tracked, untracked);
  const int pins[1] = {3};
  std::vector<roi_pair> out(16);
  int count = 0;
  int frame = 0;
  for (auto _ : state) {
    // A little movement each frame so that the hold and glide both run.
    tracked[0].x = 560.0f + static_cast<float>(frame++ % 40);
    handler.SetRects(tracked, untracked);
    handler.SetPinIds(1, pins);
    handler.AddVoiceAngle(true, 0);
    handler.DoBufferLayout_ROIPairs();
    handler.GetDisplayViewROIPairCount(1, &count);
    handler.GetDisplayViewROIPairs(1, count, out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ComposeFrameEightPeople)->Unit(benchmark::kMicrosecond);

// The caller's whole layout step: the compose frame, then the edit view (each frame starts
// the edit lists afresh, so the two run together).
void BM_ComposeFrameAndEditViewEightPeople(benchmark::State& state) {
  BufferLayoutHandler handler;
  std::vector<rect> tracked, untracked;
  SetUpEightPeople(handler, tracked, untracked);
  std::vector<roi_pair> out(16);
  int count = 0;
  for (auto _ : state) {
    handler.SetRects(tracked, untracked);
    handler.AddVoiceAngle(true, 0);
    handler.DoBufferLayout_ROIPairs();
    handler.SetSrcToSubwindow_ROIPairs(3840, 640, 1920, 320);
    handler.GetEditViewROIPairCount(3, &count);
    handler.GetEditViewROIPairs(3, count, out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ComposeFrameAndEditViewEightPeople)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
