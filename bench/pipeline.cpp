// Drives a clip through the vision service and the engine's composition and reports their speed.
//   pipeline [--clip FILE] [--truth FILE] [--seam-clip FILE] [--frames N]
// The default clip is the sample panorama made by the build; with its ground truth the run
// reports how many of the true faces lie inside a region. Display modes switch along the run.
// A second pass lays the seam clip (people walking) into the panorama so that they cross its
// seam, and times both trackers on it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "CompositionStage.h"
#include "FacadeStage.h"
#include "IKetrel_inst.h"
#include "KetrelVersion.h"
#include "SampleSupport.h"
#include "SeamPass.h"

namespace {

using Stopwatch = std::chrono::steady_clock;

struct Options {
  std::string clip = std::string(CORVALLE_SAMPLE_DIR) + "/panorama.avi";
  std::string truth = std::string(CORVALLE_SAMPLE_DIR) + "/panorama_truth.csv";
  std::string seam_clip = std::string(CORVALLE_DATA_DIR) + "/fixtures/vtest.avi";
  int frames = 0;  // 0: the whole clip
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--clip" && i + 1 < argc) {
      options.clip = argv[++i];
      // The default truth belongs to the default clip, so another clip drops it. Order counts:
      // --truth must follow --clip, or it is cleared here.
      options.truth.clear();
    } else if (arg == "--truth" && i + 1 < argc) {
      options.truth = argv[++i];
    } else if (arg == "--seam-clip" && i + 1 < argc) {
      options.seam_clip = argv[++i];
    } else if (arg == "--frames" && i + 1 < argc) {
      options.frames = std::max(0, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: pipeline [--clip FILE] [--truth FILE] [--seam-clip FILE] [--frames N]\n");
      std::exit(2);
    }
  }
  return options;
}

// Median of per-frame durations in milliseconds.
double MedianMs(std::vector<double> samples) {
  if (samples.empty()) return 0.0;
  // Only the middle element needs its sorted place, so no full sort is done. An even count gives
  // the upper of the two middle values: 1, 2, 3, 4 yields 3. The samples are a copy, so the
  // caller's list keeps its frame order.
  std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
  return samples[samples.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  std::printf("libketrel %s\n", KETREL_VERSION);
  std::printf("stages: input (clip decode, NV12), vision service (copy, pool, detect, track, layout), "
              "composition (layout into 1280x720 NV12); then the seam pass (both trackers)\n");

  cv::VideoCapture capture(options.clip);
  if (!capture.isOpened()) {
    std::fprintf(stderr, "pipeline: cannot open clip %s (run scripts/setup)\n", options.clip.c_str());
    return 1;
  }
  std::printf("clip: %s\n", options.clip.c_str());
  const int width = static_cast<int>(capture.get(cv::CAP_PROP_FRAME_WIDTH));
  const int height = static_cast<int>(capture.get(cv::CAP_PROP_FRAME_HEIGHT));
  const int clip_frames = static_cast<int>(capture.get(cv::CAP_PROP_FRAME_COUNT));
  // An empty map switches the coverage count off: no frame index is found in it and true_faces
  // stays 0.
  const auto truth = options.truth.empty() ? std::map<int, std::vector<rect>>{} : sample::ReadTruth(options.truth);
  const bool is_360 = width == 4992;  // the sample is a camera panorama

  // Every display mode gets an equal share of the frames; the clip loops to give each a second.
  static constexpr int64_t kDisplayIds[] = {10, 11, 12, 13, 14, 15, 16, 17, 18};
  constexpr int kModes = static_cast<int>(std::size(kDisplayIds));
  const int frames_wanted = options.frames > 0 ? options.frames : std::max(clip_frames, kModes * 30);
  // At least 1, because the loop divides by it. With 300 frames and nine modes each gets 33, and
  // the 3 left over fall to the last mode; with 5 frames only the first five modes are seen.
  const int per_mode = std::max(1, frames_wanted / kModes);

  // The folder has to exist before the two stages are built, as both are given paths in it for
  // their output.
  std::filesystem::create_directories(CORVALLE_PIPELINE_OUTPUT_DIR);
  FacadeStage service(width, height, is_360, 1000, std::string(CORVALLE_PIPELINE_OUTPUT_DIR) + "/regions.csv");
  CompositionStage composition(is_360, width, height, capture.get(cv::CAP_PROP_FPS), CORVALLE_PIPELINE_OUTPUT_DIR);

  cv::Mat bgr;
  std::vector<uint8_t> nv12;
  std::vector<double> input_ms, service_ms, compose_ms;
  int frames = 0, true_faces = 0, covered = 0;
  const auto start = Stopwatch::now();
  while (frames < frames_wanted) {
    const auto t0 = Stopwatch::now();
    if (!capture.read(bgr)) {
      // At the end of the clip the reader rewinds and tries once more; a second failure ends the
      // run, so a clip that cannot be rewound does not loop forever.
      capture.set(cv::CAP_PROP_POS_FRAMES, 0);
      if (!capture.read(bgr)) break;
    }
    // After a read the position is that of the next frame, hence the minus one. It starts again at
    // 0 after a rewind, so the truth still matches on later rounds, which the running frame count
    // would not.
    const int clip_index = static_cast<int>(capture.get(cv::CAP_PROP_POS_FRAMES)) - 1;
    // Both stages were built for the size read at the start, so a frame of another size ends the
    // run.
    if (bgr.cols != width || bgr.rows != height) break;
    sample::BgrToNv12(bgr, nv12);
    input_ms.push_back(std::chrono::duration<double, std::milli>(Stopwatch::now() - t0).count());

    // The clamp keeps the left-over frames in the table: at 33 per mode, frame 297 would give
    // index 9, one past the last.
    const int64_t mode = kDisplayIds[std::min(frames / per_mode, kModes - 1)];
    if (mode != service.DisplayMode()) service.SetDisplayMode(mode);
    service_ms.push_back(service.Frame(nv12, frames));

    const auto truth_frame = truth.find(clip_index);
    if (truth_frame != truth.end()) {
      const auto regions = service.regions().GetRegions();
      for (const rect& face : truth_frame->second) {
        ++true_faces;
        for (const auto& region : regions) {
          // A face counts once however many regions hold its centre, thanks to the break. The
          // totals add up over frames, so one person seen in 50 frames counts as 50 true faces.
          if (sample::CentreInRegion(region.display_rect, face, static_cast<float>(width))) {
            ++covered;
            break;
          }
        }
      }
    }
    if (composition.ok()) {
      compose_ms.push_back(composition.Compose(nv12.data(), frames, service.regions().GetTrackedDisplayRects(),
                                               service.regions().GetUntrackedRects()));
    }
    ++frames;
  }
  const double seconds = std::chrono::duration<double>(Stopwatch::now() - start).count();
  // Leaving here keeps the averages and rates below from dividing by zero frames or zero time.
  if (frames == 0) {
    std::fprintf(stderr, "pipeline: the clip has no frames\n");
    return 1;
  }
  double service_total = 0.0;
  for (double ms : service_ms) service_total += ms;
  std::printf("frames: %d (%dx%d), %d per display mode (ids 10 to 18)\n", frames, width, height, per_mode);
  // The overall rate uses the wall time of the whole loop, with decoding, coverage count and
  // composition. The service rate uses only the summed service times: 300 frames taking 1500 ms in
  // all give 200 fps.
  std::printf("fps: %.1f overall, %.1f through the vision service\n", frames / seconds,
              frames / (service_total / 1000.0));
  std::printf("median ms per frame: input %.3f, vision service %.3f\n", MedianMs(input_ms), MedianMs(service_ms));
  std::printf("median ms per frame inside the service:");
  for (const auto& [stage, ms] : service.StageMedians()) std::printf(" %s %.3f", stage.c_str(), ms);
  std::printf("\n");
  if (true_faces > 0) {
    std::printf("regions: %d of %d true faces inside a region (%.0f%%)\n", covered, true_faces,
                100.0 * covered / true_faces);
  }
  std::printf("main picture region lists: %s\n", service.regions_csv().c_str());
  if (compose_ms.empty()) {
    std::printf("composition: not run (no layout object or no video file)\n");
  } else {
    std::printf("median ms per frame: composition %.3f\n", MedianMs(compose_ms));
    std::printf("%s\n", composition.Summary().c_str());
  }
  // The seam pass gets a fixed 4992 x 1248 panorama whatever the clip's size, and the frame option
  // as given, so 0 when it was not set rather than the count worked out above.
  RunSeamPass(options.seam_clip, options.frames, 4992, 1248);
  return 0;
}
