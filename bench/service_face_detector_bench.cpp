// The service face detector's request on a 4992 x 1248 panorama frame: the tiled shipped model
// end to end, the 1920-px prior-box request (hand-made input, forward of a trivial stand-in
// model, decoding) and the prior-box decoding alone.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "FaceNetwork.h"
#include "FaceOutputDecoder.h"
#include "SampleSupport.h"

namespace {

const std::vector<std::uint8_t>& SampleNv12() {
  static const std::vector<std::uint8_t> nv12 = [] {
    cv::VideoCapture clip(std::string(CORVALLE_SAMPLE_DIR) + "/panorama.avi");
    cv::Mat frame;
    if (!clip.read(frame)) std::abort();
    return sample::BgrToNv12(frame);
  }();
  return nv12;
}

void RunRequests(benchmark::State& state, FaceNetworkSettings settings) {
  FaceNetwork network(std::move(settings));
  std::string error;
  if (!network.Load(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const Nv12View frame = Nv12View::Packed(SampleNv12().data(), 4992, 1248);
  std::vector<DetectorRect> faces;
  for (auto _ : state) {
    if (!network.Run(frame, true, faces, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(faces.data());
  }
  state.counters["faces"] = static_cast<double>(faces.size());
}

void TiledShippedModel(benchmark::State& state) {
  RunRequests(state, FaceNetworkSettings::BlazeFace(std::string(CORVALLE_DATA_DIR) +
                                                    "/models/blazeface/face_detection_back_256x256_barracuda.onnx"));
}
BENCHMARK(TiledShippedModel)->Unit(benchmark::kMillisecond);

void PriorBoxRequest(benchmark::State& state) {
  RunRequests(state, FaceNetworkSettings::PriorBox(std::string(CORVALLE_FACE_TEST_MODEL_DIR) + "/face_detector_1920.onnx"));
}
BENCHMARK(PriorBoxRequest)->Unit(benchmark::kMillisecond);

void PriorBoxDecoding(benchmark::State& state) {
  FaceOutputDecoder decoder;
  const size_t n = decoder.priors().size() / 4;
  std::vector<float> offsets(n * 4, 0.0f);
  std::vector<float> scores(n * 2, 0.0f);
  // A few hundred candidates, as a crowded frame gives.
  for (size_t k = 0; k < n; k += 500) scores[k * 2 + 1] = 0.9f;
  std::vector<DetectorRect> faces;
  for (auto _ : state) {
    decoder.Decode({offsets, scores, static_cast<int>(n), 4992, 1248, true}, faces);
    benchmark::DoNotOptimize(faces.data());
  }
  state.counters["faces"] = static_cast<double>(faces.size());
}
BENCHMARK(PriorBoxDecoding)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
