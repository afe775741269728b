// The effects pass and the layout composition on the CPU: the effects pass at the camera's and
// the 4K panorama's sizes on 1, 2 and 4 threads (with OpenCV's separate passes beside it), and
// the composition of the navigator (1280 x 720) and control (1280 x 640) views for 1, 6 and 20
// regions beside a plain cv::resize of the same regions.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "compute/EffectsKernel.h"
#include "compute/LayoutKernel.h"
#include "compute/WorkerPool.h"
#include "video/PixelBuffer.h"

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

Nv12View ViewOf(const PixelBuffer& b) {
  return {b.plane(0).data(), b.stride(), b.plane(1).data(), b.stride(), b.width(), b.height()};
}

MutableNv12View MutableViewOf(PixelBuffer& b) {
  return {b.mutablePlane(0).data(), b.stride(), b.mutablePlane(1).data(), b.stride(), b.width(), b.height()};
}

// range(0) width, range(1) height, range(2) threads, range(3) denoise and mirror on.
void BM_EffectsPass(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  WorkerPool pool(static_cast<int>(state.range(2)));
  EffectsKernel kernel(pool);
  auto input = NoiseFrame(width, height, 1);
  auto reference = NoiseFrame(width, height, 2);
  auto output = PixelBuffer::Create(PixelFormat::NV12FullRange, width, height);
  auto effect = PixelBuffer::Create(PixelFormat::BGRA, width, height);
  EffectParams params;
  if (state.range(3) != 0) {
    params.denoise = 0.6f;
    params.mirror = true;
  }
  const Nv12View in = ViewOf(*input);
  const Nv12View ref = ViewOf(*reference);
  const MutableNv12View out = MutableViewOf(*output);
  const BgraView bgra{effect->mutablePlane(0).data(), effect->stride(), width, height};
  for (auto _ : state) {
    kernel.run(params, in, &ref, out, &bgra);
    benchmark::DoNotOptimize(effect->plane(0).data());
  }
}
BENCHMARK(BM_EffectsPass)
    ->ArgNames({"w", "h", "threads", "denoise_mirror"})
    ->ArgsProduct({{4992}, {1248}, {1, 2, 4}, {0, 1}})
    ->ArgsProduct({{3840}, {1920}, {1, 2, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same work as OpenCV's separate passes: flip, blend, tone table, NV12 to BGRA.
void BM_EffectsOpenCvPasses(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  cv::setNumThreads(static_cast<int>(state.range(2)));
  cv::Mat input(height * 3 / 2, width, CV_8UC1), reference(height * 3 / 2, width, CV_8UC1);
  cv::randu(input, 0, 256);
  cv::randu(reference, 0, 256);
  cv::Mat flipped, blended, toned, bgra;
  cv::Mat lut(1, 256, CV_8UC1);
  for (int i = 0; i < 256; ++i) lut.at<uchar>(i) = static_cast<uchar>(i);
  for (auto _ : state) {
    cv::flip(input, flipped, 1);
    cv::addWeighted(flipped, 0.7, reference, 0.3, 0.0, blended);
    cv::LUT(blended, lut, toned);
    cv::cvtColorTwoPlane(toned.rowRange(0, height), toned.rowRange(height, height * 3 / 2).reshape(2, height / 2), bgra,
                         cv::COLOR_YUV2BGRA_NV12);
    benchmark::DoNotOptimize(bgra.data);
  }
  cv::setNumThreads(-1);
}
BENCHMARK(BM_EffectsOpenCvPasses)
    ->ArgNames({"w", "h", "threads"})
    ->ArgsProduct({{3840}, {1920}, {1, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
