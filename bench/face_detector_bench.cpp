// One network face detection over a 4992 x 1248 panorama frame, end to end (working image,
// tiles, network, decoding, suppression), beside the bare network call on one input.
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "ObjectDetector/Imp/FaceDetector.h"

namespace {

cv::Mat SampleFrame() {
  cv::VideoCapture clip(std::string(CORVALLE_SAMPLE_DIR) + "/panorama.avi");
  cv::Mat frame;
  clip.read(frame);
  return frame;
}

// The detect frame's BGR image as the pool builds it: working size 1760 x 440, the seam strip
// repeated to 1920 columns, on a 1920 x 1024 plane.
void WorkingImage(const cv::Mat& panorama, cv::Mat& scaled, cv::Mat& plane) {
  cv::resize(panorama, scaled, cv::Size(1760, 440), 0, 0, cv::INTER_LINEAR);
  scaled.copyTo(plane(cv::Rect(0, 0, 1760, 440)));
  scaled(cv::Rect(0, 0, 160, 440)).copyTo(plane(cv::Rect(1760, 0, 160, 440)));
}

FaceDetector& Detector() {
  static FaceDetector detector(FaceModelSettings::BlazeFaceDefaults(std::string(CORVALLE_DATA_DIR) + "/models"));
  static const bool ready = detector.Init(2, 0.6f);
  if (!ready) std::abort();
  return detector;
}

void BM_DetectPanoramaFrame(benchmark::State& state) {
  const cv::Mat panorama = SampleFrame();
  if (panorama.empty()) {
    state.SkipWithError("no sample panorama");
    return;
  }
  FaceDetector& detector = Detector();
  cv::Mat scaled, plane = cv::Mat::zeros(1024, 1920, CV_8UC3);
  std::vector<rect> faces;
  for (auto _ : state) {
    WorkingImage(panorama, scaled, plane);
    detector.Do(faces, plane, true);
    benchmark::DoNotOptimize(faces.data());
  }
  state.counters["faces"] = static_cast<double>(faces.size());
}
BENCHMARK(BM_DetectPanoramaFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareNetworkForward(benchmark::State& state) {
  FaceDetector& detector = Detector();
  detector.in_blob_prepare(cv::Mat::zeros(detector.input_height(), detector.input_width(), CV_8UC3));
  for (auto _ : state) detector.forward();
}
BENCHMARK(BM_BareNetworkForward)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
