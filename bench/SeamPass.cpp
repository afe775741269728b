#include "SeamPass.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include "IKetrel_inst.h"
#include "PanoramaClip.h"
#include "SampleSupport.h"

namespace {

using Stopwatch = std::chrono::steady_clock;

double MedianMs(std::vector<double> samples) {
  if (samples.empty()) return 0.0;
  std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
  return samples[samples.size() / 2];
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

// The correlation tracker follows the people of the first frame, the optical-flow tracker one
// region drawn on a walker who crosses the seam.
struct TrackingStage {
  IKETREL_TRACKER* people = nullptr;
  IKETREL_TRACKER* drawn = nullptr;
  Publications people_done, drawn_done;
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
    const long people_before = people_done.Count(), drawn_before = drawn_done.Count();
    const bool people_taken = people->Track(frame_id);
    const bool drawn_taken = drawn->Track(frame_id);
    const bool people_published = people_taken && people_done.WaitFor(people_before + 1);
    const bool drawn_published = drawn_taken && drawn_done.WaitFor(drawn_before + 1);
    if (!people_published || !drawn_published) ++missed;
  }

  // Before the pool they are bound to.
  void Stop() {
    if (people) ReleaseIKetrelTrackerObject(people);
    if (drawn) ReleaseIKetrelTrackerObject(drawn);
    people = drawn = nullptr;
  }
};

}  // namespace

void RunSeamPass(const std::string& clip_path, int max_frames, int width, int height) {
  PanoramaClip clip(clip_path, {width, height}, 320.0);
  if (!clip.IsOpen()) {
    std::printf("seam pass: not run (cannot open %s)\n", clip_path.c_str());
    return;
  }
  IKETREL_FRAME_MANAGER* pool = nullptr;
  TrackingStage tracking;
  if (!CreateIKetrelFrameManagerObject(&pool) || !pool->Initialize(width, height, true, 0) ||
      !tracking.Start(pool, width, height, clip)) {
    std::printf("seam pass: the pool or the trackers do not start\n");
    tracking.Stop();
    if (pool) ReleaseIKetrelFrameManagerObject(pool);
    return;
  }
  cv::Mat panorama;
  std::vector<uint8_t> nv12;
  std::vector<double> track_ms;
  int frames = 0;
  while ((max_frames == 0 || frames < max_frames) && clip.Next(panorama)) {
    sample::BgrToNv12(panorama, nv12);
    const int frame_id = pool->AddFrame(nv12.data(), width, height, false, true);
    if (frame_id < 0 || !pool->ObtainFrame(frame_id)) break;
    const auto t0 = Stopwatch::now();
    tracking.Track(frame_id);
    track_ms.push_back(std::chrono::duration<double, std::milli>(Stopwatch::now() - t0).count());
    pool->ReleaseFrame(frame_id);
    ++frames;
  }
  std::printf("seam pass: %s, %d frames laid over the seam; median ms per frame: track %.3f "
              "(5 people on correlation, 1 drawn region on optical flow), %ld frames missed\n",
              clip_path.c_str(), frames, MedianMs(track_ms), tracking.missed);
  tracking.Stop();
  ReleaseIKetrelFrameManagerObject(pool);
}
