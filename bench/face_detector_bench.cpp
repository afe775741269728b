// One network face detection over a 4992 x 1248 panorama frame, end to end (working image,
// tiles, network, decoding, suppression), beside the bare network call on one input.
// Arguments: network threads (the model setting); whether the tiles cover the whole 1920 x 1024
// plane (as before) or only the picture rows (as the detector hands it over); and whether
// unchanged tiles keep their faces (then each detection takes the clip's next second, as the
// service's timer does; otherwise every tile runs on the first frame each time).
// "cpu_ms" is the CPU of every thread of the process per detection, not only the caller's.
// Last, the decoding of one anchor level with and without the upright-face rule.
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "ObjectDetector/Decoding/BlazeFaceDecoding.h"
#include "ObjectDetector/Imp/FaceDetector.h"
#include "ProcessCpu.h"

namespace {

// Every thirtieth frame of the sample: one a second.
std::vector<cv::Mat> SampleFrames() {
  cv::VideoCapture clip(std::string(CORVALLE_SAMPLE_DIR) + "/panorama.avi");
  std::vector<cv::Mat> frames;
  cv::Mat frame;
  for (int i = 0; clip.read(frame); ++i) {
    if (i % 30 == 0) frames.push_back(frame.clone());
  }
  return frames;
}

// The detect frame's BGR image as the pool builds it: working size 1760 x 440, the seam strip
// repeated to 1920 columns, on a 1920 x 1024 plane.
void WorkingImage(const cv::Mat& panorama, cv::Mat& scaled, cv::Mat& plane) {
  cv::resize(panorama, scaled, cv::Size(1760, 440), 0, 0, cv::INTER_LINEAR);
  scaled.copyTo(plane(cv::Rect(0, 0, 1760, 440)));
  scaled(cv::Rect(0, 0, 160, 440)).copyTo(plane(cv::Rect(1760, 0, 160, 440)));
}

// Init sets the network's (process-wide) thread count, so each setting gets its own detector.
FaceDetector& Detector(int threads, bool reuse = false) {
  static std::unique_ptr<FaceDetector> detector;
  static std::pair<int, bool> loaded;
  if (!detector || loaded != std::pair(threads, reuse)) {
    FaceModelSettings settings = FaceModelSettings::BlazeFaceDefaults(std::string(CORVALLE_DATA_DIR) + "/models");
    settings.threads = threads;
    settings.reuse_unchanged_tiles = reuse;
    detector = std::make_unique<FaceDetector>(settings);
    if (!detector->Init(2, 0.6f)) std::abort();
    loaded = {threads, reuse};
  }
  return *detector;
}

void BM_DetectPanoramaFrame(benchmark::State& state) {
  const std::vector<cv::Mat> panoramas = SampleFrames();
  if (panoramas.empty()) {
    state.SkipWithError("no sample panorama");
    return;
  }
  const bool whole_plane = state.range(1) != 0, reuse = state.range(2) != 0;
  FaceDetector& detector = Detector(static_cast<int>(state.range(0)), reuse);
  size_t next = 0;
  double forwards = 0;
  cv::Mat scaled, plane = cv::Mat::zeros(1024, 1920, CV_8UC3);
  const cv::Mat picture = plane(cv::Rect(0, 0, 1920, 440));
  std::vector<rect> faces;
  const auto cpu_start = ProcessCpuTime();
  for (auto _ : state) {
    WorkingImage(panoramas[reuse ? next++ % panoramas.size() : 0], scaled, plane);
    detector.Do(faces, whole_plane ? plane : picture, true);
    forwards += detector.last_forwards();
    benchmark::DoNotOptimize(faces.data());
  }
  state.counters["forwards"] = forwards / static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = (ProcessCpuTime() - cpu_start).count() / static_cast<double>(state.iterations());
  state.counters["faces"] = static_cast<double>(faces.size());
}
BENCHMARK(BM_DetectPanoramaFrame)
    ->ArgNames({"threads", "whole_plane", "reuse"})
    ->Args({4, 1, 0})
    ->Args({1, 1, 0})
    ->Args({1, 0, 0})
    ->Args({1, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_BareNetworkForward(benchmark::State& state) {
  FaceDetector& detector = Detector(static_cast<int>(state.range(0)));
  detector.in_blob_prepare(cv::Mat::zeros(detector.input_height(), detector.input_width(), CV_8UC3));
  const auto cpu_start = ProcessCpuTime();
  for (auto _ : state) detector.forward();
  state.counters["cpu_ms"] = (ProcessCpuTime() - cpu_start).count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BareNetworkForward)->ArgName("threads")->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Decoding one anchor level in the worst case, every anchor above the threshold, with and
// without the upright-face rule on its key points (random ones: about half pass).
void BM_DecodeBlazeFaceLevel(benchmark::State& state) {
  namespace decoding = ketrel::decoding;
  const std::vector<float> anchors = decoding::BlazeFaceAnchors(decoding::kBlazeFaceLevels[0]);
  const size_t n = anchors.size() / 2;
  std::vector<float> raw(n, 3.0f), boxes(n * decoding::kBlazeFaceValuesPerBox);
  cv::RNG rng(20);
  for (size_t i = 0; i < boxes.size(); ++i) {
    boxes[i] = i % decoding::kBlazeFaceValuesPerBox < 4 ? rng.uniform(20.0f, 40.0f) : rng.uniform(-20.0f, 20.0f);
  }
  const decoding::UprightFace rule;
  const decoding::UprightFace* upright = state.range(0) != 0 ? &rule : nullptr;
  std::vector<decoding::Bbox> candidates;
  candidates.reserve(n);
  for (auto _ : state) {
    candidates.clear();
    decoding::DecodeBlazeFace(raw, boxes, anchors, 256, 256, 0.6f, candidates, upright);
    benchmark::DoNotOptimize(candidates.data());
  }
  state.counters["kept"] = static_cast<double>(candidates.size());
}
BENCHMARK(BM_DecodeBlazeFaceLevel)->ArgName("upright")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
