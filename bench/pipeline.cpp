// Drives a clip through the engine stages that exist and reports their speed.
//   pipeline [--clip FILE] [--frames N]
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "CompositionStage.h"
#include "IKetrel_inst.h"
#include "KetrelVersion.h"
#include "PanoramaClip.h"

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

// Counts the tracker publications; waits for the next one with a limit, so a stalled worker
// shows as a missing result instead of a hang.
class Publications : public TrackCallback {
 public:
  void OnTrackDone() override {
    std::lock_guard lock(mutex_);
    ++count_;
    done_.notify_all();
  }
  long Count() {
    std::lock_guard lock(mutex_);
    return count_;
  }
  bool WaitFor(long count) {
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, std::chrono::seconds(1), [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  long count_ = 0;
};

// The tracking stage: the correlation tracker follows the people of the first frame, the
// optical-flow tracker one region drawn on a walker who crosses the seam.
struct TrackingStage {
  IKETREL_TRACKER* people = nullptr;
  IKETREL_TRACKER* drawn = nullptr;
  Publications people_done, drawn_done;
  long frames = 0;
  long missed = 0;

  bool Start(IKETREL_FRAME_MANAGER* pool, int width, int height, const PanoramaClip& clip) {
    if (!CreateIKetrelTrackerObject(&people) || !CreateIKetrelTrackerObject(&drawn)) return false;
    for (IKETREL_TRACKER* tracker : {people, drawn}) tracker->SetFrameManager(pool);
    people->SetTrackCallback(&people_done);
    drawn->SetTrackCallback(&drawn_done);
    if (!people->Initialize(width, height, true, 2) || !drawn->Initialize(width, height, true, 1)) return false;
    // Clip pixels of five people in the clip's first frame.
    const cv::Rect2f clip_people[] = {
        {252, 220, 34, 90}, {498, 155, 36, 82}, {640, 238, 46, 84}, {380, 170, 40, 95}, {90, 120, 30, 70}};
    std::vector<rect> rects;
    for (const cv::Rect2f& person : clip_people) {
      const cv::Rect2f r = clip.ToPanorama(person);
      rects.push_back(rect{r.x, r.y, r.width, r.height, static_cast<int>(rects.size())});
    }
    people->SetTrackRects(rects.data(), static_cast<int>(rects.size()));
    drawn->SetTrackRects(rects.data(), 1);
    return true;
  }

  // Both trackers on one frame, until both have published it. A frame a tracker cannot follow
  // (the drawn region lost every corner, say) is published by neither and counts as missed.
  void Track(int frame_id) {
    ++frames;
    const long people_before = people_done.Count(), drawn_before = drawn_done.Count();
    const bool people_taken = people->Track(frame_id);
    const bool drawn_taken = drawn->Track(frame_id);
    const bool people_published = people_taken && people_done.WaitFor(people_before + 1);
    const bool drawn_published = drawn_taken && drawn_done.WaitFor(drawn_before + 1);
    if (!people_published || !drawn_published) ++missed;
  }

  // The latest published rects of a tracker (empty until it has published for its rects).
  static std::vector<rect> Latest(IKETREL_TRACKER* tracker) {
    int count = 0;
    if (tracker->GetTrackRectsCount(&count) < 0 || count <= 0) return {};
    std::vector<rect> rects(static_cast<size_t>(count));
    if (tracker->GetTrackRects(rects.data(), count) < 0) return {};
    return rects;
  }

  void Stop() {
    if (people) ReleaseIKetrelTrackerObject(people);
    if (drawn) ReleaseIKetrelTrackerObject(drawn);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  std::printf("libketrel %s\n", KETREL_VERSION);
  std::printf("stages: input (clip decode, laid into the camera panorama over its seam, NV12), pool, track, composition (layout into 1280x720 NV12)\n");

  // The camera's panorama size; the clip's people walk over its seam.
  constexpr int kCameraWidth = 4992, kCameraHeight = 1248;
  PanoramaClip capture(options.clip, {kCameraWidth, kCameraHeight}, 320.0);
  if (!capture.IsOpen()) {
    std::fprintf(stderr, "pipeline: cannot open clip %s (run scripts/setup)\n", options.clip.c_str());
    return 1;
  }
  std::printf("clip: %s\n", options.clip.c_str());

  IKETREL_FRAME_MANAGER* pool = nullptr;
  if (!CreateIKetrelFrameManagerObject(&pool) || !pool->Initialize(kCameraWidth, kCameraHeight, true, 0)) {
    std::fprintf(stderr, "pipeline: the frame pool does not start\n");
    return 1;
  }

  TrackingStage tracking;
  if (!tracking.Start(pool, kCameraWidth, kCameraHeight, capture)) {
    std::fprintf(stderr, "pipeline: the trackers do not start\n");
    return 1;
  }

  cv::Mat camera;
  cv::Size clip_size;
  std::vector<uint8_t> nv12;
  std::vector<double> input_ms, pool_ms, track_ms, compose_ms;
  CompositionStage composition(true, kCameraWidth, kCameraHeight, capture.fps(), CORVALLE_PIPELINE_OUTPUT_DIR);
  int frames = 0;
  const auto start = Clock::now();
  while (options.frames == 0 || frames < options.frames) {
    const auto t0 = Clock::now();
    if (!capture.Next(camera)) break;
    clip_size = capture.clip_size();
    BgrToNv12(camera, nv12);
    const auto t1 = Clock::now();
    input_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    // Planes for detection and tracking both: the heaviest frame the pool takes.
    const int frame_id = pool->AddFrame(nv12.data(), kCameraWidth, kCameraHeight, true, true);
    if (frame_id < 0 || !pool->ObtainFrame(frame_id)) {
      std::fprintf(stderr, "pipeline: the pool refused frame %d\n", frames + 1);
      return 1;
    }
    const auto t2 = Clock::now();
    pool_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    tracking.Track(frame_id);
    track_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t2).count());
    pool->ReleaseFrame(frame_id);
    // The people the correlation tracker follows are the tracked regions, the drawn one untracked.
    if (composition.ok())
      compose_ms.push_back(composition.Compose(nv12.data(), frames, TrackingStage::Latest(tracking.people),
                                               TrackingStage::Latest(tracking.drawn)));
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
  std::printf("median ms per frame: input %.3f, pool %.3f, track %.3f\n", MedianMs(input_ms), MedianMs(pool_ms),
              MedianMs(track_ms));
  std::printf("tracked: 5 people (correlation) and 1 drawn region (optical flow), %ld of %ld frames missed\n",
              tracking.missed, tracking.frames);
  if (compose_ms.empty()) {
    std::printf("composition: not run (no layout object or no video file)\n");
  } else {
    std::printf("median ms per frame: composition %.3f\n", MedianMs(compose_ms));
    std::printf("%s\n", composition.Summary().c_str());
  }
  tracking.Stop();
  ReleaseIKetrelFrameManagerObject(pool);
  return 0;
}
