// Frame pool and NV12 scaler beside OpenCV's bilinear resize of the same planes, on one thread.
//   frame_manager_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "FrameManager/FrameManager.h"
#include "Utilities/NV12Scaler.h"
#include "SampleSupport.h"

namespace {

constexpr int kSrcW = 4992, kSrcH = 1248;  // the camera's panorama
constexpr int kDstW = 1760, kDstH = 440;   // its working size

// The camera photo stretched to the panorama, in NV12.
const std::vector<uint8_t>& CameraFrame() {
  static const std::vector<uint8_t> frame = [] {
    cv::Mat photo = cv::imread(std::string(CORVALLE_DATA_DIR) + "/fixtures/astronaut.png", cv::IMREAD_COLOR);
    if (photo.empty()) photo = cv::Mat(512, 512, CV_8UC3, cv::Scalar(90, 120, 150));
    cv::Mat bgr;
    cv::resize(photo, bgr, cv::Size(kSrcW, kSrcH));
    return sample::BgrToNv12(bgr);
  }();
  return frame;
}

struct Planes {
  std::vector<uint8_t>& src = const_cast<std::vector<uint8_t>&>(CameraFrame());
  std::vector<uint8_t> dst = std::vector<uint8_t>(size_t(kDstW) * kDstH * 3 / 2);
  cv::Mat src_y{kSrcH, kSrcW, CV_8UC1, src.data()};
  cv::Mat src_uv{kSrcH / 2, kSrcW / 2, CV_8UC2, src.data() + size_t(kSrcW) * kSrcH};
  cv::Mat dst_y{kDstH, kDstW, CV_8UC1, dst.data()};
  cv::Mat dst_uv{kDstH / 2, kDstW / 2, CV_8UC2, dst.data() + size_t(kDstW) * kDstH};
};

void Nv12Scaler(benchmark::State& state) {
  Planes p;
  NV12Scaler scaler;
  scaler.allocate(kSrcH, kDstW, kDstH);
  const bool y = state.range(0) & 1, uv = state.range(0) & 2;
  for (auto _ : state) {
    if (y) scaler.bilinear_y(p.src_y.data, kSrcW, kSrcH, kSrcW, p.dst_y.data, kDstW, kDstH, kDstW);
    if (uv) scaler.bilinear_uv(p.src_uv.data, kSrcW, kSrcH, kSrcW, p.dst_uv.data, kDstW, kDstH, kDstW);
    benchmark::ClobberMemory();
  }
}

void CvResize(benchmark::State& state) {
  Planes p;
  const bool y = state.range(0) & 1, uv = state.range(0) & 2;
  for (auto _ : state) {
    if (y) cv::resize(p.src_y, p.dst_y, p.dst_y.size(), 0, 0, cv::INTER_LINEAR);
    if (uv) cv::resize(p.src_uv, p.dst_uv, p.dst_uv.size(), 0, 0, cv::INTER_LINEAR);
    benchmark::ClobberMemory();
  }
}

// range(0): 1 = Y plane, 2 = UV plane, 3 = both.
BENCHMARK(Nv12Scaler)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(CvResize)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// range(0): 0 = neither plane, 1 = gray only, 2 = BGR (and gray), as the caller asks per frame;
// range(1): threads for a BGR frame's conversion.
void AddFrame(benchmark::State& state) {
  FrameManager pool;
  pool.Run(kSrcW, kSrcH, true, 0);
  pool.SetConversionThreads(static_cast<int>(state.range(1)));
  const bool need_bgr = state.range(0) == 2, need_gray = state.range(0) == 1;
  for (auto _ : state) {
    const int id = pool.AddFrame(CameraFrame().data(), kSrcW, kSrcH, need_bgr, need_gray);
    pool.ObtainFrame(id);
    pool.ReleaseFrame(id);
  }
  state.counters["pool_frames"] = double(pool.pool_size());
}

// As the camera feeds it: every frame comes from memory, not from the cache (eight frames of
// 9.35 MB in turn, more than the last-level cache), beside a memcpy of the same frames.
// range(0) as for AddFrame, range(1) the conversion threads.
constexpr int kColdFrames = 8;

const std::vector<std::vector<uint8_t>>& ColdFrames() {
  static const std::vector<std::vector<uint8_t>> frames(kColdFrames, CameraFrame());
  return frames;
}

void AddFrameFromMemory(benchmark::State& state) {
  FrameManager pool;
  pool.Run(kSrcW, kSrcH, true, 0);
  pool.SetConversionThreads(static_cast<int>(state.range(1)));
  const bool need_bgr = state.range(0) == 2, need_gray = state.range(0) == 1;
  int k = 0;
  for (auto _ : state) {
    const int id = pool.AddFrame(ColdFrames()[static_cast<size_t>(k++ % kColdFrames)].data(), kSrcW, kSrcH, need_bgr,
                                 need_gray);
    pool.ObtainFrame(id);
    pool.ReleaseFrame(id);
  }
}

void MemcpyFromMemory(benchmark::State& state) {
  std::vector<uint8_t> copy(CameraFrame().size());
  int k = 0;
  for (auto _ : state) {
    std::memcpy(copy.data(), ColdFrames()[static_cast<size_t>(k++ % kColdFrames)].data(), copy.size());
    benchmark::ClobberMemory();
  }
}

// What AddFrame does to a frame, with cv::resize in place of the scaler.
void AddFrameWithCvResize(benchmark::State& state) {
  Planes p;
  const bool need_bgr = state.range(0) == 2, need_gray = state.range(0) == 1;
  VideoFrame frame(kDstW, kDstH, true);
  cv::Mat gray(kDstH, kDstW, CV_8UC1, frame.gray_plane(), VideoFrame::kGrayPitch);
  cv::Mat bgr(kDstH, kDstW, CV_8UC3, frame.bgr_plane(), VideoFrame::kBgrPitch);
  for (auto _ : state) {
    if (need_bgr) {
      cv::resize(p.src_y, p.dst_y, p.dst_y.size(), 0, 0, cv::INTER_LINEAR);
      cv::resize(p.src_uv, p.dst_uv, p.dst_uv.size(), 0, 0, cv::INTER_LINEAR);
      cv::cvtColor(cv::Mat(kDstH * 3 / 2, kDstW, CV_8UC1, p.dst.data()), bgr, cv::COLOR_YUV2BGR_NV12);
      FrameManager::_enlarge_buffer(frame.bgr_plane(), VideoFrame::kBgrPitch, frame.bgr_plane(),
                                    VideoFrame::kBgrPitch, kDstW * 3, kDstH);
      p.dst_y.copyTo(gray);
    } else if (need_gray) {
      cv::resize(p.src_y, gray, gray.size(), 0, 0, cv::INTER_LINEAR);
    }
    if (need_bgr || need_gray)
      FrameManager::_enlarge_buffer(frame.gray_plane(), VideoFrame::kGrayPitch, frame.gray_plane(),
                                    VideoFrame::kGrayPitch, kDstW, kDstH);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(AddFrame)->Args({0, 1})->Args({1, 1})->Args({2, 1})->Args({2, 2})->Unit(benchmark::kMillisecond);
// Wall time is the figure here: the second conversion thread's CPU is not in the CPU column.
BENCHMARK(AddFrameFromMemory)->Args({1, 1})->Args({2, 1})->Args({2, 2})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MemcpyFromMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AddFrameWithCvResize)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
