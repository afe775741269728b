// NV12 composition of a 4992 x 1248 panorama into the 1280 x 720 output, beside cv::resize of
// the same pieces into the same output, both on one thread.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "LayoutHandler/BufferLayoutHandler.h"
#include "LayoutHandler/LayoutDrawer.h"
#include "LayoutHandler/RenderSetComposer.h"

namespace {

// Times the drawing of an NV12 panorama into the output picture, by the composer, the layout
// drawer or the layout handler, beside plain cv::resize calls. The list functions give source and
// destination rectangles, and a benchmark receives one of them as a function pointer and calls it
// before its timed loop. Pictures owns the pixels that the render sets point into, so it has to
// outlive them. The direct composer, OpenCV and border runs clear the output inside the loop, so
// that cost is part of their times.
constexpr int kSrcW = 4992, kSrcH = 1248, kOutW = 1280, kOutH = 720;

roi_pair Pair(rect src, rect dst) {
  roi_pair p;
  p.src_rect = src;
  p.dst_rect = dst;
  // The smaller ratio lets the scaled source fit the destination both ways: 300 x 376 into 312 x
  // 394 gives 1.04 across and about 1.048 down, so 1.04 is kept.
  p.scale = std::min(dst.width / src.width, dst.height / src.height);
  return p;
}

// Compose mode: the whole panorama as a 320-row banner from base x 1000 (so it runs across the
// seam), and four people cells below it.
std::vector<roi_pair> ComposePairs() {
  std::vector<roi_pair> pairs = {Pair({1000, 0, 4992, 1248, -1}, {0, 0, 1280, 320, -1})};
  const float cell_w = 312, cell_h = 394;
  // Cells start at x 2, 324, 646 and 968, so the last ends at 968 + 312 = 1280, and 326 + 394 =
  // 720 reaches the bottom row. The sources end at 4000 at the latest, so none of them crosses the
  // seam.
  for (int i = 0; i < 4; ++i)
    pairs.push_back(Pair({400.0f + 1100.0f * i, 300, 300, 376, i},
                         {static_cast<float>(i) * (cell_w + 10) + 2, 326, cell_w, cell_h, -1}));
  return pairs;
}

// Speaker mode, full frame: one speaker region enlarged to the whole output.
std::vector<roi_pair> SpeakerPairs() { return {Pair({2000, 300, 1120, 630, 3}, {0, 0, 1280, 720, -1})}; }

struct Pictures {
  std::vector<uint8_t> src, dst;
  Pictures() : src(static_cast<size_t>(kSrcW) * kSrcH * 3 / 2), dst(static_cast<size_t>(kOutW) * kOutH * 3 / 2) {
    // One single-channel Mat of 3/2 height spans luma and chroma, so a single randu call fills
    // both planes.
    cv::Mat y(kSrcH * 3 / 2, kSrcW, CV_8UC1, src.data());
    cv::randu(y, 0, 255);
  }
  void Clear() {
    std::memset(dst.data(), 0, static_cast<size_t>(kOutW) * kOutH);
    // 128 is neutral chroma; with luma 0 it makes the cleared picture black. The interleaved UV
    // plane takes half as many bytes as the luma plane.
    std::memset(dst.data() + static_cast<size_t>(kOutW) * kOutH, 128, static_cast<size_t>(kOutW) * kOutH / 2);
  }
  render_set Set(std::vector<roi_pair> pairs) { return {src.data(), kSrcW, kSrcH, dst.data(), kOutW, kOutH, pairs}; }
};

void Ketrel(benchmark::State& state, std::vector<roi_pair> (*pairs)()) {
  cv::setNumThreads(1);
  Pictures pictures;
  const render_set set = pictures.Set(pairs());
  RenderSetComposer composer;
  composer.UpdateScalarBuffer(kSrcH, kOutW, kOutH);
  for (auto _ : state) {
    pictures.Clear();
    composer.DrawRenderSet(set, false);
    benchmark::DoNotOptimize(pictures.dst.data());
  }
}

// The layout handler's own compose-mode frame: four people across the panorama, base x 1000.
struct ComposeFrame {
  BufferLayoutHandler handler;
  ComposeFrame(Pictures& pictures) {
    handler.Init(true, kSrcW, kSrcH, kOutW, kOutH, kOutW, 320, false);
    handler.SetBasePositionSrcXOffset(1000);
    std::vector<rect> people;
    for (int i = 0; i < 4; ++i) people.push_back({400.0f + 1100.0f * i, 300, 300, 376, i + 1});
    handler.SetRects(people, {});
    // The layout has to run before Pairs() is asked for its list, so these frames are drawn here,
    // outside any timed loop.
    for (int i = 0; i < 3; ++i) handler.DoBufferLayout(pictures.src.data(), pictures.dst.data(), true);
  }
  std::vector<roi_pair> Pairs() {
    int count = 0;
    // The count is queried first to size the vector; a count of zero returns an empty list without
    // the second call.
    handler.GetDisplayViewROIPairCount(1, &count);
    std::vector<roi_pair> pairs(static_cast<size_t>(count));
    if (count > 0) handler.GetDisplayViewROIPairs(1, count, pairs.data());
    return pairs;
  }
};

void KetrelHandlerCompose(benchmark::State& state) {
  cv::setNumThreads(1);
  Pictures pictures;
  ComposeFrame frame(pictures);
  for (auto _ : state) {
    frame.handler.DoBufferLayout(pictures.src.data(), pictures.dst.data(), true);
    benchmark::DoNotOptimize(pictures.dst.data());
  }
  state.counters["pairs"] = static_cast<double>(frame.Pairs().size());
}

std::vector<roi_pair> HandlerComposePairs() {
  // Statics build the handler once, however often the benchmark is run. The returned rectangles do
  // not depend on these pixels, so OpenCv can apply them to its own Pictures.
  static Pictures pictures;
  static ComposeFrame frame(pictures);
  return frame.Pairs();
}

void OpenCv(benchmark::State& state, std::vector<roi_pair> (*pairs)()) {
  cv::setNumThreads(1);
  Pictures pictures;
  render_set set = pictures.Set(pairs());
  // The banner spans columns 1000 to 5992 of a 4992-column source, and OpenCV rejects a region
  // outside its Mat, so crossing rectangles are split before the loop.
  RenderSetComposer::SplitCrossingRect(set);
  const cv::Mat src_y(kSrcH, kSrcW, CV_8UC1, pictures.src.data());
  // An element here is a UV pair, so the width is halved while a row still takes 4992 bytes.
  const cv::Mat src_uv(kSrcH / 2, kSrcW / 2, CV_8UC2, pictures.src.data() + kSrcW * kSrcH);
  cv::Mat dst_y(kOutH, kOutW, CV_8UC1, pictures.dst.data());
  cv::Mat dst_uv(kOutH / 2, kOutW / 2, CV_8UC2, pictures.dst.data() + kOutW * kOutH);
  for (auto _ : state) {
    pictures.Clear();
    for (const roi_pair& p : set.rois) {
      const cv::Rect s(static_cast<int>(p.src_rect.x), static_cast<int>(p.src_rect.y),
                       static_cast<int>(p.src_rect.width), static_cast<int>(p.src_rect.height));
      const cv::Rect d(static_cast<int>(p.dst_rect.x), static_cast<int>(p.dst_rect.y),
                       static_cast<int>(p.dst_rect.width), static_cast<int>(p.dst_rect.height));
      // These headers share the output's memory. They already have the size asked of cv::resize,
      // so it writes in place; with another size it would allocate a new picture and leave the
      // output untouched. Chroma halves every value: 2, 326, 312, 394 becomes 1, 163, 156, 197.
      cv::Mat out_y = dst_y(d), out_uv = dst_uv(cv::Rect(d.x / 2, d.y / 2, d.width / 2, d.height / 2));
      cv::resize(src_y(s), out_y, d.size(), 0, 0, cv::INTER_LINEAR);
      cv::resize(src_uv(cv::Rect(s.x / 2, s.y / 2, s.width / 2, s.height / 2)), out_uv, out_uv.size(), 0, 0,
                 cv::INTER_LINEAR);
    }
    benchmark::DoNotOptimize(pictures.dst.data());
  }
}

// The whole display-view drawing of the type-1 list: scaling plus a solid border on every cell.
void KetrelWithBorders(benchmark::State& state, std::vector<roi_pair> (*pairs)()) {
  cv::setNumThreads(1);
  Pictures pictures;
  std::vector<roi_pair> list = pairs();
  // Starts at 1 because entry 0 is the banner, which gets no border flags.
  for (size_t i = 1; i < list.size(); ++i) list[i].edge_flags = kEdgeAll;
  // The main set carries only the buffers and sizes; the pairs reach DrawLayout through its list
  // argument.
  render_set main = pictures.Set({}), logo, edit;
  OverlayImages images;
  const NameTagLines::LinesMap none;
  LayoutDrawer drawer(images, none, none);
  LayoutDrawSettings settings;
  settings.is_360 = true;
  settings.output_scale = static_cast<float>(kOutW) / kSrcW;
  drawer.SetSettings(settings);
  drawer.composer().UpdateScalarBuffer(kSrcH, kOutW, kOutH);
  for (auto _ : state) {
    pictures.Clear();
    drawer.DrawLayout(kDisplayView, 1, list, {main, logo, edit});
    benchmark::DoNotOptimize(pictures.dst.data());
  }
}

BENCHMARK_CAPTURE(Ketrel, compose, ComposePairs)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenCv, compose, ComposePairs)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ketrel, speaker, SpeakerPairs)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenCv, speaker, SpeakerPairs)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KetrelWithBorders, compose, ComposePairs)->Unit(benchmark::kMillisecond);
// The whole frame of the handler (layout, clear, scaling, overlays) beside cv::resize of its pairs.
BENCHMARK(KetrelHandlerCompose)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenCv, handler_compose, HandlerComposePairs)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
