// The three image filters at the camera's frame size: wide dynamic range and gamma on
// interleaved RGB, temporal noise reduction on a luma plane against the previous one. The gamma
// table runs beside cv::LUT on the same picture.
#include <benchmark/benchmark.h>

#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "EffectManager/Denoise.h"
#include "EffectManager/Gamma.h"
#include "EffectManager/Wdr.h"

namespace {

constexpr int kCameraWidth = 4992;
constexpr int kCameraHeight = 1248;

cv::Mat CameraSizedRgb() {
  const cv::Mat bgr = cv::imread(std::string(CORVALLE_DATA_DIR) + "/fixtures/astronaut.png", cv::IMREAD_COLOR);
  if (bgr.empty()) return cv::Mat(kCameraHeight, kCameraWidth, CV_8UC3, cv::Scalar(90, 120, 150));
  cv::Mat resized, rgb;
  cv::resize(bgr, resized, cv::Size(kCameraWidth, kCameraHeight));
  cv::cvtColor(resized, rgb, cv::COLOR_BGR2RGB);
  return rgb;
}

// Luma planes of two consecutive frames of the fixture clip, at the camera size.
void CameraSizedLumaPair(cv::Mat& current, cv::Mat& previous) {
  cv::VideoCapture clip(std::string(CORVALLE_DATA_DIR) + "/fixtures/vtest.avi");
  cv::Mat frames[2];
  for (auto& frame : frames) {
    cv::Mat bgr, grey;
    if (!clip.read(bgr)) bgr = cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(128));
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::resize(grey, frame, cv::Size(kCameraWidth, kCameraHeight));
  }
  previous = frames[0];
  current = frames[1];
}

void SetCameraCounters(benchmark::State& state, int bytes_per_pixel) {
  state.SetBytesProcessed(state.iterations() * int64_t{kCameraWidth} * kCameraHeight * bytes_per_pixel);
}

void BM_WdrApplyRgb(benchmark::State& state) {
  cv::Mat image = CameraSizedRgb();
  Wdr wdr;
  wdr.Init(kCameraWidth, kCameraHeight);
  for (auto _ : state) {
    wdr.Apply_RGB(image.data, 64);
    benchmark::ClobberMemory();
  }
  SetCameraCounters(state, 3);
}
BENCHMARK(BM_WdrApplyRgb)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GammaApplyRgb(benchmark::State& state) {
  cv::Mat image = CameraSizedRgb();
  Gamma gamma;
  gamma.Init(kCameraWidth, kCameraHeight);
  for (auto _ : state) {
    // Alternating powers would rebuild the table every call; a steady power is the real case.
    gamma.Apply_RGB(image.data, 1.0f / 2.2f);
    benchmark::ClobberMemory();
  }
  SetCameraCounters(state, 3);
}
BENCHMARK(BM_GammaApplyRgb)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCvLutRgb(benchmark::State& state) {
  cv::Mat image = CameraSizedRgb();
  Gamma gamma;
  gamma.Init(1, 1);
  unsigned char pixel[3] = {0, 0, 0};
  gamma.Apply_RGB(pixel, 1.0f / 2.2f);
  const cv::Mat table(1, 256, CV_8U, const_cast<uint8_t*>(gamma.Table().data()));
  for (auto _ : state) {
    cv::LUT(image, table, image);
    benchmark::ClobberMemory();
  }
  SetCameraCounters(state, 3);
}
BENCHMARK(BM_OpenCvLutRgb)->Unit(benchmark::kMillisecond)->UseRealTime();

// One denoise form on the second clip frame against the first, restored before every call.
template <class Step>
void RunDenoise(benchmark::State& state, Step step) {
  cv::Mat current, previous;
  CameraSizedLumaPair(current, previous);
  const cv::Mat original = current.clone();
  Denoise denoise;
  denoise.Init(kCameraWidth, kCameraHeight);
  for (auto _ : state) {
    state.PauseTiming();
    original.copyTo(current);
    state.ResumeTiming();
    step(denoise, current.data, previous.data);
    benchmark::ClobberMemory();
  }
  SetCameraCounters(state, 1);
}

void BM_DenoiseTable(benchmark::State& state) {
  RunDenoise(state, [](Denoise& d, uint8_t* cur, uint8_t* prev) { d.Do3DNRLookuptable_YUV(cur, prev, 2); });
}
BENCHMARK(BM_DenoiseTable)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DenoiseAveraging(benchmark::State& state) {
  RunDenoise(state, [](Denoise& d, uint8_t* cur, uint8_t* prev) { d.Do3DNR_YUV(cur, prev, 3); });
}
BENCHMARK(BM_DenoiseAveraging)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
