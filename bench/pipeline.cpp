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
#include "IKetrel_inst.h"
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
  std::printf("stages: input (clip decode, camera size, NV12), pool, composition (layout into 1280x720 NV12)\n");

  cv::VideoCapture capture(options.clip);
  if (!capture.isOpened()) {
    std::fprintf(stderr, "pipeline: cannot open clip %s (run scripts/setup)\n", options.clip.c_str());
    return 1;
  }
  std::printf("clip: %s\n", options.clip.c_str());

  // The camera's panorama size; every clip frame is stretched to it.
  constexpr int kCameraWidth = 4992, kCameraHeight = 1248;
  IKETREL_FRAME_MANAGER* pool = nullptr;
  if (!CreateIKetrelFrameManagerObject(&pool) || !pool->Initialize(kCameraWidth, kCameraHeight, true, 0)) {
    std::fprintf(stderr, "pipeline: the frame pool does not start\n");
    return 1;
  }

  cv::Mat bgr, camera;
  cv::Size clip_size;
  std::vector<uint8_t> nv12;
  std::vector<double> input_ms, pool_ms, compose_ms;
  CompositionStage composition(true, kCameraWidth, kCameraHeight, capture.get(cv::CAP_PROP_FPS),
                               CORVALLE_PIPELINE_OUTPUT_DIR);
  int frames = 0;
  const auto start = Clock::now();
  while ((options.frames == 0 || frames < options.frames) && capture.read(bgr)) {
    const auto t0 = Clock::now();
    clip_size = bgr.size();
    cv::resize(bgr, camera, cv::Size(kCameraWidth, kCameraHeight), 0, 0, cv::INTER_LINEAR);
    BgrToNv12(camera, nv12);
    const auto t1 = Clock::now();
    input_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    // Planes for detection and tracking both: the heaviest frame the pool takes.
    const int frame_id = pool->AddFrame(nv12.data(), kCameraWidth, kCameraHeight, true, true);
    if (frame_id < 0 || !pool->ObtainFrame(frame_id) || !pool->ReleaseFrame(frame_id)) {
      std::fprintf(stderr, "pipeline: the pool refused frame %d\n", frames + 1);
      return 1;
    }
    pool_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t1).count());
    if (composition.ok()) compose_ms.push_back(composition.Compose(nv12.data(), frames));
    ++frames;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (frames == 0) {
    std::fprintf(stderr, "pipeline: the clip has no frames\n");
    return 1;
  }
  std::printf("frames: %d (%dx%d as %dx%d)\n", frames, clip_size.width, clip_size.height, kCameraWidth,
              kCameraHeight);
  std::printf("fps: %.1f\n", frames / seconds);
  std::printf("median ms per frame: input %.3f, pool %.3f\n", MedianMs(input_ms), MedianMs(pool_ms));
  if (compose_ms.empty()) {
    std::printf("composition: not run (no layout object or no video file)\n");
  } else {
    std::printf("median ms per frame: composition %.3f\n", MedianMs(compose_ms));
    std::printf("%s\n", composition.Summary().c_str());
  }
  ReleaseIKetrelFrameManagerObject(pool);
  return 0;
}
