// The effects pass and the layout composition on the CPU: the effects pass at the camera's and
// the 4K panorama's sizes on 1, 2 and 4 threads (with OpenCV's separate passes beside it), the
// composition of the navigator (1280 x 720) and control (1280 x 640) views for 1, 6 and 20
// regions beside a plain cv::resize of the same regions, and one camera frame through the
// effects pass and both views as the program runs them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "compute/EffectsKernel.h"
#include "compute/LayoutKernel.h"
#include "compute/WorkerPool.h"
#include "Alternating.h"
#include "ClipFrames.h"
#include "EffectView.h"
#include "LayoutView.h"
#include "MetalManager.h"
#include "ProcessCpu.h"
#include "video/PixelBuffer.h"
#include "video/PixelBufferPool.h"

namespace {

std::shared_ptr<PixelBuffer> NoiseFrame(int width, int height, unsigned seed) {
  auto frame = PixelBuffer::Create(PixelFormat::NV12FullRange, width, height);
  cv::RNG rng(seed);
  for (int plane = 0; plane < 2; ++plane) {
    auto bytes = frame->mutablePlane(plane);
    cv::Mat m(frame->planeHeight(plane), width, CV_8UC1, bytes.data(), frame->stride());
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
  }
  return frame;
}

// min and max beside Google Benchmark's mean and median of repeated runs.
template <typename B>
B* WithSpread(B* bench) {
  return bench->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
      ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

// OpenCV's separate passes for the same work as the effects pass once made, on `threads` threads:
// flip, blend, tone table, NV12 to BGRA of the whole frame. The yardstick the effects pass is
// measured against (it now leaves the BGRA conversion to the views, which convert only what
// they draw).
struct OpenCvEffects {
  cv::Mat input, reference, flipped, blended, toned, bgra;
  cv::Mat lut = cv::Mat(1, 256, CV_8UC1);
  OpenCvEffects(int width, int height) : input(height * 3 / 2, width, CV_8UC1), reference(height * 3 / 2, width, CV_8UC1) {
    cv::randu(input, 0, 256);
    cv::randu(reference, 0, 256);
    for (int i = 0; i < 256; ++i) lut.at<uchar>(i) = static_cast<uchar>(i);
  }
  void run() {
    const int height = input.rows * 2 / 3;
    cv::flip(input, flipped, 1);
    cv::addWeighted(flipped, 0.7, reference, 0.3, 0.0, blended);
    cv::LUT(blended, lut, toned);
    cv::cvtColorTwoPlane(toned.rowRange(0, height), toned.rowRange(height, height * 3 / 2).reshape(2, height / 2), bgra,
                         cv::COLOR_YUV2BGRA_NV12);
    benchmark::DoNotOptimize(bgra.data);
  }
};

// The effects pass as the camera road runs it: each frame a newly decoded camera buffer (four
// in turn), the output from a pool and the previous output as the reference, so no plane is
// warm in the caches from the frame before. OpenCV's passes alternate with it in one loop, so
// both see the same machine; counters give each one's mean and their ratio.
// range(0) width, range(1) height, range(2) threads, range(3) denoise and mirror on.
void BM_EffectsPass(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const int threads = static_cast<int>(state.range(2));
  WorkerPool pool(threads);
  EffectsKernel kernel(pool);
  std::vector<std::shared_ptr<PixelBuffer>> inputs;
  for (unsigned i = 0; i < 4; ++i) inputs.push_back(NoiseFrame(width, height, i + 1));
  PixelBufferPool outputs(PixelFormat::NV12FullRange, width, height);
  std::shared_ptr<PixelBuffer> reference = NoiseFrame(width, height, 9);
  OpenCvEffects opencv(width, height);
  EffectParams params;
  if (state.range(3) != 0) {
    params.denoise = 0.6f;
    params.mirror = true;
  }
  std::size_t frame = 0;
  auto runKernel = [&] {
    auto output = outputs.Obtain();
    const Nv12View ref = Nv12ViewOf(*reference);
    kernel.run(params, Nv12ViewOf(*inputs[frame++ % inputs.size()]), &ref, MutableNv12ViewOf(*output));
    benchmark::DoNotOptimize(output->plane(0).data());
    reference = std::move(output);
  };
  RunAlternately(state, "kernel", runKernel, "opencv", [&] {
    cv::setNumThreads(threads);
    opencv.run();
  });
  cv::setNumThreads(-1);
}
BENCHMARK(BM_EffectsPass)
    ->ArgNames({"w", "h", "threads", "denoise_mirror"})
    ->ArgsProduct({{4992}, {1248}, {1, 2, 4}, {0, 1}})
    ->ArgsProduct({{3840}, {1920}, {1, 4}, {1}})
    ->Apply([](benchmark::internal::Benchmark* b) { WithSpread(b); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- Layout composition ----

constexpr int kLayoutThreads = 4;

std::shared_ptr<PixelBuffer> NoisePanorama(int width, int height) {
  auto image = PixelBuffer::Create(PixelFormat::BGRA, width, height);
  auto bytes = image->mutablePlane(0);
  cv::Mat m(height, width, CV_8UC4, bytes.data(), image->stride());
  cv::randu(m, 0, 256);
  return image;
}

struct Regions {
  std::array<RoiProperty, kLayoutEntries> src, dst;
  int count = 0;
};

// Navigator: `count` tiles over 1280 x 720, each a 16:9 area of the panorama; the last one
// crosses the seam. Control: `count` strips of the panorama side by side over 1280 x 640.
Regions MakeRegions(bool navigator, int count, int srcWidth, int srcHeight) {
  Regions r;
  r.src.fill(RoiProperty::Blank());
  r.dst.fill(RoiProperty::Blank());
  r.count = count;
  const int columns = count == 1 ? 1 : count == 6 ? 3 : 5;
  const int rows = (count + columns - 1) / columns;
  for (int i = 0; i < count; ++i) {
    RoiProperty& s = r.src[static_cast<std::size_t>(i)];
    RoiProperty& d = r.dst[static_cast<std::size_t>(i)];
    if (navigator) {
      d.width = 1280.0f / columns;
      d.height = 720.0f / rows;
      d.x = d.width * (i % columns);
      d.y = d.height * (i / columns);
      s.width = 960.0f;
      s.height = 540.0f;
      s.x = i == count - 1 ? srcWidth - 300.0f : std::fmod(700.0f * i, srcWidth - 960.0f);
      s.y = 300.0f;
      d.edge_top = d.edge_bottom = d.edge_left = d.edge_right = true;
    } else {
      d.width = 1280.0f / count;
      d.height = 640.0f;
      d.x = d.width * i;
      s.width = static_cast<float>(srcWidth) / count;
      s.height = static_cast<float>(srcHeight);
      s.x = s.width * i;
    }
  }
  return r;
}

// The projection record of a 90-degree-wide view towards the region's source centre.
void MakeProjected(Regions& r, int srcWidth, int srcHeight) {
  for (int i = 0; i < r.count; ++i) {
    RoiProperty& s = r.src[static_cast<std::size_t>(i)];
    RoiProperty& d = r.dst[static_cast<std::size_t>(i)];
    Project& p = d.project;
    p = Project::ZeroWithIdentity();
    p.activate = true;
    p.projectType = 0.0f;
    p.angle = 2.0f * 3.1415925f / static_cast<float>(srcWidth);
    p.max_height_range = static_cast<float>(srcHeight);
    p.roi_r = d.width / 2.0f;
    p.upper_y = 0.0f;
    p.bottom_y = 720.0f;
    const float lon = (s.x + s.width / 2.0f - srcWidth / 2.0f) * p.angle;
    p.matrix[0] = {std::cos(lon), -std::sin(lon), 0.0f, 0.0f};
    p.matrix[1] = {std::sin(lon), std::cos(lon), 0.0f, 0.0f};
    p.matrix[2] = {0.0f, 0.0f, 1.0f, 0.0f};
  }
}

struct LayoutFixture {
  std::shared_ptr<PixelBuffer> source = NoiseFrame(3840, 1920, 5);
  std::shared_ptr<PixelBuffer> output;
  cv::Mat thumbnail = cv::Mat(360, 640, CV_8UC4, cv::Scalar(1, 2, 3, 255));
  Nv12View sourceView() const { return Nv12ViewOf(*source); }
  BgraView outputView() { return {output->mutablePlane(0).data(), output->stride(), output->width(), output->height()}; }
  ConstBgraView thumbnailView() const {
    return {thumbnail.data, thumbnail.step[0], thumbnail.cols, thumbnail.rows};
  }
};

// range(0): navigator 1 / control 0; range(1): region count.
void BM_LayoutFlat(benchmark::State& state) {
  cv::setNumThreads(kLayoutThreads);
  WorkerPool pool(kLayoutThreads);
  LayoutKernel kernel(pool);
  LayoutFixture f;
  const bool navigator = state.range(0) != 0;
  f.output = PixelBuffer::Create(PixelFormat::BGRA, 1280, navigator ? 720 : 640);
  const Regions r = MakeRegions(navigator, static_cast<int>(state.range(1)), 3840, 1920);
  LayoutProperty layout{};
  for (auto _ : state) {
    kernel.run(layout, r.src, r.dst, f.sourceView(), f.thumbnailView(), f.outputView());
    benchmark::DoNotOptimize(f.output->plane(0).data());
  }
  cv::setNumThreads(-1);
}
BENCHMARK(BM_LayoutFlat)->ArgNames({"navigator", "regions"})->ArgsProduct({{1, 0}, {1, 6, 20}})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// The kernel (from the NV12 effect picture, converting what it reads) and a plain cv::resize of
// the same regions from an already converted BGRA picture into the same output, alternating in
// one loop so both see the same machine; counters give each one's mean and their ratio.
void BM_LayoutFlatVsResize(benchmark::State& state) {
  cv::setNumThreads(kLayoutThreads);
  WorkerPool pool(kLayoutThreads);
  LayoutKernel kernel(pool);
  LayoutProperty layout{};
  LayoutFixture f;
  const bool navigator = state.range(0) != 0;
  f.output = PixelBuffer::Create(PixelFormat::BGRA, 1280, navigator ? 720 : 640);
  const Regions r = MakeRegions(navigator, static_cast<int>(state.range(1)), 3840, 1920);
  const std::shared_ptr<PixelBuffer> converted = NoisePanorama(3840, 1920);
  const cv::Mat src(1920, 3840, CV_8UC4, const_cast<std::uint8_t*>(converted->plane(0).data()), converted->stride());
  cv::Mat out(f.output->height(), 1280, CV_8UC4, f.output->mutablePlane(0).data(), f.output->stride());
  auto plainResize = [&] {
    for (int i = 0; i < r.count; ++i) {
      const RoiProperty& s = r.src[static_cast<std::size_t>(i)];
      const RoiProperty& d = r.dst[static_cast<std::size_t>(i)];
      const int sx = static_cast<int>(s.x), sw = static_cast<int>(s.width);
      const int x0 = static_cast<int>(std::ceil(d.x - 0.5f)), y0 = static_cast<int>(std::ceil(d.y - 0.5f));
      const cv::Rect dr(x0, y0, static_cast<int>(std::ceil(d.x + d.width - 0.5f)) - x0,
                        static_cast<int>(std::ceil(d.y + d.height - 0.5f)) - y0);
      cv::Mat target = out(dr);
      const int first = std::min(sw, 3840 - sx);
      if (first == sw) {
        cv::resize(src(cv::Rect(sx, static_cast<int>(s.y), sw, static_cast<int>(s.height))), target, dr.size(), 0, 0,
                   cv::INTER_LINEAR);
      } else {  // the same split at the seam
        const int split = static_cast<int>(std::lround(static_cast<double>(first) * dr.width / sw));
        cv::Mat left = target.colRange(0, split), right = target.colRange(split, dr.width);
        cv::resize(src(cv::Rect(sx, static_cast<int>(s.y), first, static_cast<int>(s.height))), left, left.size(), 0,
                   0, cv::INTER_LINEAR);
        cv::resize(src(cv::Rect(0, static_cast<int>(s.y), sw - first, static_cast<int>(s.height))), right,
                   right.size(), 0, 0, cv::INTER_LINEAR);
      }
    }
  };
  auto runKernel = [&] { kernel.run(layout, r.src, r.dst, f.sourceView(), f.thumbnailView(), f.outputView()); };
  RunAlternately(state, "kernel", runKernel, "resize", [&] {
    plainResize();
    benchmark::DoNotOptimize(out.data);
  });
  cv::setNumThreads(-1);
}
BENCHMARK(BM_LayoutFlatVsResize)->ArgNames({"navigator", "regions"})->ArgsProduct({{1, 0}, {1, 6, 20}})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// Projected navigator regions, steady state (maps kept); range(1) = 1 rebuilds every frame.
void BM_LayoutProjected(benchmark::State& state) {
  cv::setNumThreads(kLayoutThreads);
  WorkerPool pool(kLayoutThreads);
  LayoutKernel kernel(pool);
  LayoutFixture f;
  f.output = PixelBuffer::Create(PixelFormat::BGRA, 1280, 720);
  Regions r = MakeRegions(true, static_cast<int>(state.range(0)), 3840, 1920);
  MakeProjected(r, 3840, 1920);
  const bool rebuild = state.range(1) != 0;
  LayoutProperty layout{};
  int frame = 0;
  for (auto _ : state) {
    if (rebuild) r.dst[0].project.roi_r += (++frame % 2 == 0) ? 1.0f : -1.0f;
    kernel.run(layout, r.src, r.dst, f.sourceView(), f.thumbnailView(), f.outputView());
    benchmark::DoNotOptimize(f.output->plane(0).data());
  }
  state.counters["map_builds"] = kernel.mapBuilds();
  cv::setNumThreads(-1);
}
BENCHMARK(BM_LayoutProjected)->ArgNames({"regions", "rebuild_first"})->ArgsProduct({{1, 6, 20}, {0, 1}})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// Both views as the main window drives them per laid-out frame: the navigator with six regions
// (two projected) and its read-back, and the control preview with six strips.
void BM_BothLayoutViews(benchmark::State& state) {
  cv::setNumThreads(kLayoutThreads);
  WorkerPool pool(kLayoutThreads);
  MetalManager manager;
  manager.setEffectTexture(NoiseFrame(3840, 1920, 5));
  LayoutView navigator(manager, pool, CORVALLE_APP_RESOURCE_DIR);
  LayoutView control(manager, pool, CORVALLE_APP_RESOURCE_DIR);
  control.mode = LayoutMode::control;
  navigator.projectionState.projection = {ProjectionType::eqt, 360, 180, 360, 180, 3840, 1920};
  navigator.projectionState.srcHeight = 1920;
  for (int i = 0; i < 6; ++i) {
    KetrelRoiPair pair;
    pair.mutable_src_rect().set_rect({640.0 * i, 400, 640, 720});
    pair.mutable_dst_rect().set_rect({(i % 3) * 1280.0 / 3, (i / 3) * 360.0, 1280.0 / 3, 360});
    pair.set_type(i < 2 ? 11 : 1);
    navigator.roiPairList.push_back(pair);
    KetrelRoiPair strip;
    strip.mutable_src_rect().set_rect({640.0 * i, 0, 640, 1920});
    strip.mutable_dst_rect().set_rect({1280.0 / 6 * i, 0, 1280.0 / 6, 640});
    control.roiPairList.push_back(strip);
  }
  for (auto _ : state) {
    navigator.refresh();
    control.refresh();
    benchmark::DoNotOptimize(manager.vxdPixelBuffer.get());
  }
  cv::setNumThreads(-1);
}
BENCHMARK(BM_BothLayoutViews)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- One frame of the camera road's rendering ----

// Sample frames as the capture layer hands them over: NV12 pixel buffers of their own.
std::vector<std::shared_ptr<PixelBuffer>> SampleFrames(int count) {
  int width = 0, height = 0;
  const auto packed = LoadClipFrames(std::string(CORVALLE_SAMPLE_DIR) + "/panorama.avi", width, height, count);
  std::vector<std::shared_ptr<PixelBuffer>> frames;
  for (const auto& nv12 : packed) {
    auto frame = PixelBuffer::Create(PixelFormat::NV12FullRange, width, height);
    for (int plane = 0; plane < 2; ++plane) {
      const std::uint8_t* from = nv12.data() + (plane == 0 ? 0 : static_cast<std::size_t>(width) * height);
      auto to = frame->mutablePlane(plane);
      for (int row = 0; row < frame->planeHeight(plane); ++row)
        std::memcpy(to.data() + static_cast<std::size_t>(row) * frame->stride(),
                    from + static_cast<std::size_t>(row) * width, static_cast<std::size_t>(width));
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

// What the program does with one camera frame before the relay: the effects pass (everything on)
// on the capture thread's pool, then both views on the window's pool as a layout result draws
// them: the navigator (1280 x 720, six people, two of them projected) and the control preview
// of the whole panorama (1280 x 320, split at the base position). Wall time and the CPU of every
// thread per frame.
void BM_CameraRoadFrame(benchmark::State& state) {
  const auto frames = SampleFrames(4);
  if (frames.empty()) {
    state.SkipWithError("no sample clip (build corvalle_sample)");
    return;
  }
  const int width = frames[0]->width(), height = frames[0]->height();
  WorkerPool effectsPool(4), layoutPool(4);
  cv::setNumThreads(4);
  MetalManager manager;
  manager.denoise = 0.6f;
  manager.mirror = true;
  auto effects = EffectView::create(manager, effectsPool);
  LayoutView navigator(manager, layoutPool, CORVALLE_APP_RESOURCE_DIR);
  LayoutView control(manager, layoutPool, CORVALLE_APP_RESOURCE_DIR);
  control.mode = LayoutMode::control;
  navigator.projectionState.projection = {ProjectionType::eqt, 360, 90, 360, 90, width, height};
  navigator.projectionState.is360Camera = true;
  for (int i = 0; i < 6; ++i) {
    KetrelRoiPair pair;
    pair.mutable_src_rect().set_rect({800.0 * i + 100, 300, 560, 470});
    pair.mutable_dst_rect().set_rect({(i % 3) * 1280.0 / 3, (i / 3) * 360.0, 1280.0 / 3, 360});
    pair.set_type(i < 2 ? 11 : 1);
    navigator.roiPairList.push_back(pair);
  }
  const double split = 1280.0 * (width - 1000) / width;
  KetrelRoiPair right, left;
  right.mutable_src_rect().set_rect({1000, 0, width - 1000.0, static_cast<double>(height)});
  right.mutable_dst_rect().set_rect({0, 0, split, 320});
  left.mutable_src_rect().set_rect({0, 0, 1000, static_cast<double>(height)});
  left.mutable_dst_rect().set_rect({split, 0, 1280 - split, 320});
  control.roiPairList = {right, left};
  std::size_t n = 0;
  auto frame = [&] {
    manager.setPixelBuffer(frames[n++ % frames.size()]);
    manager.notifySubscribers();
    navigator.refresh();
    control.refresh();
  };
  for (int i = 0; i < 8; ++i) frame();  // pools and maps warm
  const auto cpuStart = ProcessCpuTime();
  for (auto _ : state) frame();
  state.counters["cpu_ms"] = (ProcessCpuTime() - cpuStart).count() / static_cast<double>(state.iterations());
  cv::setNumThreads(-1);
}
BENCHMARK(BM_CameraRoadFrame)
    ->Apply([](benchmark::internal::Benchmark* b) { WithSpread(b); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
