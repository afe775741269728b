// Drives a clip through the engine stages that exist and reports their speed.
//   pipeline [--clip FILE] [--frames N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "CompositionStage.h"
#include "KetrelVersion.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::string clip = std::string(CORVALLE_DATA_DIR) + "/fixtures/vtest.avi";
  int frames = 0;  // 0: the whole clip
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--clip" && i + 1 < argc) {
      options.clip = argv[++i];
    } else if (arg == "--frames" && i + 1 < argc) {
      options.frames = std::max(0, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: pipeline [--clip FILE] [--frames N]\n");
      std::exit(2);
    }
  }
  return options;
}

// Median of per-frame durations in milliseconds.
double MedianMs(std::vector<double> samples) {
  if (samples.empty()) return 0.0;
  std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
  return samples[samples.size() / 2];
}

// The camera hands NV12; the clip is decoded to BGR and converted once per frame.
void BgrToNv12(const cv::Mat& bgr, std::vector<uint8_t>& nv12) {
  cv::Mat i420;
  cv::cvtColor(bgr, i420, cv::COLOR_BGR2YUV_I420);
  const int w = bgr.cols, h = bgr.rows;
  nv12.resize(static_cast<size_t>(w) * h * 3 / 2);
  std::copy_n(i420.data, static_cast<size_t>(w) * h, nv12.data());
  const uint8_t* u = i420.data + static_cast<size_t>(w) * h;
  const uint8_t* v = u + static_cast<size_t>(w) * h / 4;
  uint8_t* uv = nv12.data() + static_cast<size_t>(w) * h;
  for (size_t i = 0; i < static_cast<size_t>(w) * h / 4; ++i) {
    uv[2 * i] = u[i];
    uv[2 * i + 1] = v[i];
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  std::printf("libketrel %s\n", KETREL_VERSION);
  std::printf("stages: input (clip decode, NV12), composition (layout into 1280x720 NV12)\n");

  cv::VideoCapture capture(options.clip);
  if (!capture.isOpened()) {
    std::fprintf(stderr, "pipeline: cannot open clip %s (run scripts/setup)\n", options.clip.c_str());
    return 1;
  }
  std::printf("clip: %s\n", options.clip.c_str());

  cv::Mat bgr;
  std::vector<uint8_t> nv12;
  std::vector<double> input_ms;
  std::unique_ptr<CompositionStage> composition;
  std::vector<double> compose_ms;
  int frames = 0;
  const auto start = Clock::now();
  while ((options.frames == 0 || frames < options.frames) && capture.read(bgr)) {
    const auto t0 = Clock::now();
    BgrToNv12(bgr, nv12);
    input_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (!composition && bgr.cols % 2 == 0 && bgr.rows % 2 == 0)
      composition = std::make_unique<CompositionStage>(bgr.cols, bgr.rows, capture.get(cv::CAP_PROP_FPS),
                                                       CORVALLE_PIPELINE_OUTPUT_DIR);
    if (composition && composition->ok()) compose_ms.push_back(composition->Compose(nv12.data(), frames));
    ++frames;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (frames == 0) {
    std::fprintf(stderr, "pipeline: the clip has no frames\n");
    return 1;
  }
  std::printf("frames: %d (%dx%d)\n", frames, bgr.cols, bgr.rows);
  std::printf("fps: %.1f\n", frames / seconds);
  std::printf("median ms per frame: input %.3f\n", MedianMs(input_ms));
  if (!compose_ms.empty()) {
    std::printf("median ms per frame: composition %.3f\n", MedianMs(compose_ms));
    std::printf("%s\n", composition->Summary().c_str());
  } else {
    std::printf("composition: not run (odd frame size, or no layout object or video file)\n");
  }
  return 0;
}
