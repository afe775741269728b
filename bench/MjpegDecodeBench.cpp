// Camera MJPEG frames to NV12: our decoder (straight to YUV planes, chroma interleaved) beside
// the bare libturbojpeg call it is built on (tjDecompressToYUVPlanes with the same flags, into
// three planes) in one alternating loop, and beside OpenCV's decode to BGR followed by a
// BGR-to-NV12 conversion. Frames: the sample clip's packets and a detailed picture of a room's
// worth of faces (about 1.5 MB a frame), each in 4:2:0 and 4:2:2.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <algorithm>
#include <map>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "AllocationMeter.h"
#include "Alternating.h"
#include "JpegSupport.h"
#include "SampleSupport.h"
#include "capture/MjpegDecoder.h"

namespace {

enum Source { kSample = 0, kDetailed = 1 };

// The sample clip's frames as the simulated camera sends them (its packets when they are JPEG
// in the wanted subsampling, else its frames encoded at the camera's quality), or one detailed
// frame.
const std::vector<std::vector<std::uint8_t>>& Frames(int source, int subsamp) {
  static std::map<std::pair<int, int>, std::vector<std::vector<std::uint8_t>>> cache;
  auto& frames = cache[{source, subsamp}];
  if (!frames.empty()) return frames;
  if (source == kDetailed) {
    cv::Mat picture = cv::imread(CORVALLE_DATA_DIR "/fixtures/astronaut.png", cv::IMREAD_COLOR);
    cv::Mat tiled;
    cv::repeat(picture, 4, 16, tiled);
    cv::resize(tiled, tiled, {4992, 1248}, 0, 0, cv::INTER_AREA);
    frames.push_back(sample::EncodeJpeg(tiled, subsamp, 85));
    return frames;
  }
  cv::VideoCapture raw(CORVALLE_SAMPLE_DIR "/panorama.avi", cv::CAP_FFMPEG);
  tjhandle handle = tjInitDecompress();
  if (raw.isOpened() && raw.set(cv::CAP_PROP_FORMAT, -1)) {
    cv::Mat packet;
    while (raw.read(packet) && !packet.empty()) {
      std::vector<std::uint8_t> bytes(packet.ptr<std::uint8_t>(), packet.ptr<std::uint8_t>() + packet.total());
      int w = 0, h = 0, s = -1, colour = 0;
      if (tjDecompressHeader3(handle, bytes.data(), bytes.size(), &w, &h, &s, &colour) != 0 || s != subsamp) break;
      frames.push_back(std::move(bytes));
    }
  }
  tjDestroy(handle);
  if (frames.empty()) {
    cv::VideoCapture clip(CORVALLE_SAMPLE_DIR "/panorama.avi");
    cv::Mat bgr;
    while (clip.read(bgr)) frames.push_back(sample::EncodeJpeg(bgr, subsamp, 90));
  }
  return frames;
}

int WidthOf(const std::vector<std::uint8_t>& jpeg, int& height) {
  tjhandle handle = tjInitDecompress();
  int width = 0, subsamp = 0, colour = 0;
  tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &width, &height, &subsamp, &colour);
  tjDestroy(handle);
  return width;
}

// range(0): source; range(1): subsampling.
void BM_MjpegToNv12(benchmark::State& state) {
  const int subsamp = static_cast<int>(state.range(1));
  const auto& frames = Frames(static_cast<int>(state.range(0)), subsamp);
  if (frames.empty()) {
    state.SkipWithError("no frames (run scripts/setup, build corvalle_sample)");
    return;
  }
  int height = 0;
  const int width = WidthOf(frames[0], height);
  auto frame = PixelBuffer::Create(PixelFormat::NV12FullRange, width, height);
  MjpegDecoder decoder;
  decoder.decode(frames[0], *frame);  // warm: scratch planes sized
  // The bare call into planes of its own.
  tjhandle bare = tjInitDecompress();
  const int chromaWidth = tjPlaneWidth(1, width, subsamp), chromaHeight = tjPlaneHeight(1, height, subsamp);
  std::vector<std::uint8_t> y(static_cast<std::size_t>(width) * height);
  std::vector<std::uint8_t> u(static_cast<std::size_t>(chromaWidth) * chromaHeight), v(u.size());
  unsigned char* planes[3] = {y.data(), u.data(), v.data()};
  int strides[3] = {width, chromaWidth, chromaWidth};
  // Both walk the frames in the same order.
  std::size_t bytes = 0, ours = 0, theirs = 0;
  WarmAllocationMeter meter(1);
  RunAlternately(
      state, "decoder",
      [&] {
        const auto& jpeg = frames[ours++ % frames.size()];
        bytes += jpeg.size();
        meter.BeginFrame();
        if (decoder.decode(jpeg, *frame) != MjpegDecoder::Result::Decoded) state.SkipWithError("decode failed");
        meter.EndFrame();
        benchmark::DoNotOptimize(frame->plane(0).data());
      },
      "bare", [&] {
        const auto& jpeg = frames[theirs++ % frames.size()];
        tjDecompressToYUVPlanes(bare, jpeg.data(), jpeg.size(), planes, width, strides, height,
                                TJFLAG_STOPONWARNING | TJFLAG_FASTDCT);
        benchmark::DoNotOptimize(y.data());
      });
  tjDestroy(bare);
  meter.Report(state);
  state.counters["kB_per_frame"] = static_cast<double>(bytes) / static_cast<double>(state.iterations()) / 1e3;
}

void BM_OpenCvDecodeToNv12(benchmark::State& state) {
  const auto& frames = Frames(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (frames.empty()) {
    state.SkipWithError("no frames");
    return;
  }
  std::vector<std::uint8_t> nv12;
  cv::Mat bgr;
  std::size_t n = 0;
  for (auto _ : state) {
    bgr = cv::imdecode(frames[n++ % frames.size()], cv::IMREAD_COLOR);
    sample::BgrToNv12(bgr, nv12);
    benchmark::DoNotOptimize(nv12.data());
  }
}

void CameraFrames(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"detailed", "subsamp"});
  for (int source : {kSample, kDetailed})
    for (int subsamp : {TJSAMP_420, TJSAMP_422}) bench->Args({source, subsamp});
  bench->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
      ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

}  // namespace

BENCHMARK(BM_MjpegToNv12)->Apply(CameraFrames);
BENCHMARK(BM_OpenCvDecodeToNv12)->Apply(CameraFrames);
BENCHMARK_MAIN();
