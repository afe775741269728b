// Camera MJPEG frames to NV12: our decoder (straight to YUV planes, chroma interleaved) against
// OpenCV's decode to BGR followed by a BGR-to-NV12 conversion, in the same run.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "AllocationMeter.h"
#include "JpegSupport.h"
#include "SampleSupport.h"
#include "capture/MjpegDecoder.h"

namespace {

const std::vector<std::uint8_t>& CameraFrame(int width, int height, int subsamp) {
  static std::map<std::tuple<int, int, int>, std::vector<std::uint8_t>> frames;
  auto& frame = frames[{width, height, subsamp}];
  if (frame.empty()) {
    cv::Mat picture = cv::imread(CORVALLE_DATA_DIR "/fixtures/astronaut.png", cv::IMREAD_COLOR);
    cv::Mat tiled;
    cv::repeat(picture, 4, 8, tiled);  // a room's worth of detail rather than one smooth face
    cv::resize(tiled, tiled, {width, height}, 0, 0, cv::INTER_AREA);
    frame = sample::EncodeJpeg(tiled, subsamp, 85);
  }
  return frame;
}

void BM_MjpegToNv12(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const auto& jpeg = CameraFrame(width, height, static_cast<int>(state.range(2)));
  auto frame = PixelBuffer::Create(PixelFormat::NV12FullRange, width, height);
  MjpegDecoder decoder;
  decoder.decode(jpeg, *frame);  // warm: scratch planes sized
  WarmAllocationMeter meter(1);
  for (auto _ : state) {
    meter.BeginFrame();
    if (decoder.decode(jpeg, *frame) != MjpegDecoder::Result::Decoded) state.SkipWithError("decode failed");
    meter.EndFrame();
    benchmark::DoNotOptimize(frame->plane(0).data());
  }
  meter.Report(state);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_OpenCvDecodeToNv12(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const auto& jpeg = CameraFrame(width, height, static_cast<int>(state.range(2)));
  std::vector<std::uint8_t> nv12;
  cv::Mat bgr;
  for (auto _ : state) {
    bgr = cv::imdecode(jpeg, cv::IMREAD_COLOR);
    sample::BgrToNv12(bgr, nv12);
    benchmark::DoNotOptimize(nv12.data());
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void CameraModes(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"width", "height", "subsamp"});
  for (int subsamp : {TJSAMP_420, TJSAMP_422}) {
    bench->Args({4992, 1248, subsamp});
    bench->Args({3840, 1920, subsamp});
  }
  bench->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_MjpegToNv12)->Apply(CameraModes);
BENCHMARK(BM_OpenCvDecodeToNv12)->Apply(CameraModes);
BENCHMARK_MAIN();
