// Cost per tracked person per frame of each tracker back-end behind the worker, beside the same
// library calls made directly on the same working-size frames, in the same run.
//   tracker_bench [--benchmark_filter=...]
// Frames: the fixture clip laid into the camera's 4992 x 1248 panorama (people walking), taken
// through the pool at its working size 1760 x 440.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include <dlib/image_processing.h>
#include <dlib/opencv/cv_image.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "FrameManager_Impl.h"
#include "LogHelper/LogMessage.h"
#include "ObjectTracker/Imp/CorrelationTracker.h"
#include "PanoramaClip.h"
#include "ProcessCpu.h"
#include "Tracker_Impl.h"
#include "SampleSupport.h"

namespace {

constexpr int kCameraWidth = 4992, kCameraHeight = 1248;
constexpr int kClipFrames = 24;

// The clip in the pool, every frame held, with the people's rects of its first frame.
struct Scene {
  FrameManager_Impl pool;
  std::vector<int> ids;
  std::vector<cv::Mat> gray;  // the pool's gray planes of the same frames
  std::vector<rect> people;   // caller pixels
  float scale = 1760.0f / kCameraWidth;

  Scene() {
    pool.Initialize(kCameraWidth, kCameraHeight, true, 0);
    PanoramaClip clip(PanoramaClip::FixturePath(), {kCameraWidth, kCameraHeight}, 320.0);
    cv::Mat bgr;
    while (static_cast<int>(ids.size()) < kClipFrames && clip.Next(bgr)) {
      const std::vector<uint8_t> nv12 = sample::BgrToNv12(bgr);
      const int id = pool.AddFrame(nv12.data(), kCameraWidth, kCameraHeight, false, true);
      pool.ObtainFrame(id);
      ids.push_back(id);
      auto frame = pool.GetInternelInstance()->GetFrame(id);
      gray.push_back(frame->gray_frame());
      pool.GetInternelInstance()->ReleaseFrame(frame);
    }
    // Clip pixels of five people in its first frame.
    const cv::Rect2f clip_people[] = {
        {252, 220, 34, 90}, {498, 155, 36, 82}, {640, 238, 46, 84}, {380, 170, 40, 95}, {90, 120, 30, 70}};
    for (const cv::Rect2f& person : clip_people) {
      const cv::Rect2f r = clip.ToPanorama(person);
      people.push_back(rect{r.x, r.y, r.width, r.height, static_cast<int>(people.size())});
    }
  }
  // Forward and back again, so that the motion stays continuous over many iterations.
  size_t FrameAt(size_t step) const {
    const size_t period = 2 * (ids.size() - 1);
    const size_t k = step % period;
    return k < ids.size() ? k : period - k;
  }
  rect Working(const rect& r) const { return {r.x * scale, r.y * scale, r.width * scale, r.height * scale, -1}; }
};

Scene& SharedScene() {
  static Scene scene;
  return scene;
}

class DoneSignal : public TrackCallback {
 public:
  void OnTrackDone() override {
    std::lock_guard lock(mutex_);
    ++published_;
    done_.notify_all();
  }
  void WaitFor(long count) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return published_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  long published_ = 0;
};

void SetPerPerson(benchmark::State& state, int persons) {
  state.counters["per_person"] = benchmark::Counter(
      persons, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// dlib's update for each person on the same frames.
class DirectCorrelationSteps {
 public:
  DirectCorrelationSteps(const Scene& scene, int persons)
      : scene_(scene), trackers_(persons, CorrelationTracker::MakeFilter()) {
    for (int i = 0; i < persons; ++i) {
      const rect r = scene.Working(scene.people[i]);
      trackers_[i].start_track(dlib::cv_image<unsigned char>(scene.gray[0]),
                               dlib::drectangle(r.x, r.y, r.x + r.width, r.y + r.height));
    }
  }
  void Step(size_t step) {
    const dlib::cv_image<unsigned char> image(scene_.gray[scene_.FrameAt(step)]);
    for (auto& tracker : trackers_) benchmark::DoNotOptimize(tracker.update(image, tracker.get_position()));
  }

 private:
  const Scene& scene_;
  std::vector<dlib::correlation_tracker> trackers_;
};

// goodFeaturesToTrack per rect on the previous frame, one calcOpticalFlowPyrLK for all corners,
// kmeans per rect on its moving motions: the optical-flow tracker's library sequence.
class DirectOpticalFlowSteps {
 public:
  DirectOpticalFlowSteps(const Scene& scene, int persons) : scene_(scene) {
    for (int i = 0; i < persons; ++i) {
      const rect r = scene.Working(scene.people[i]);
      areas_.emplace_back(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                          static_cast<int>(r.height));
      // A rect over the seam is searched in its part inside the image only here.
      areas_.back() &= cv::Rect(0, 0, 1920, scene.gray[0].rows);
    }
  }
  void Step(size_t step) {
    const cv::Mat& previous = scene_.gray[scene_.FrameAt(step - 1)];
    const cv::Mat& current = scene_.gray[scene_.FrameAt(step)];
    points_.clear();
    owners_.clear();
    for (size_t i = 0; i < areas_.size(); ++i) {
      cv::goodFeaturesToTrack(previous(areas_[i]), corners_, 100, 0.01, 3.0, cv::noArray(), 3, 3, false, 0.04);
      for (const auto& c : corners_) {
        points_.emplace_back(c.x + areas_[i].x, c.y + areas_[i].y);
        owners_.push_back(static_cast<int>(i));
      }
    }
    if (points_.empty()) return;
    cv::calcOpticalFlowPyrLK(previous, current, points_, next_, status_, errors_, cv::Size(31, 31), 3,
                             cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 20, 0.03), 0, 0.001);
    for (size_t i = 0; i < areas_.size(); ++i) {
      cv::Mat motions(0, 2, CV_32F);
      for (size_t j = 0; j < points_.size(); ++j) {
        if (owners_[j] != static_cast<int>(i) || !status_[j]) continue;
        const cv::Point2f m = next_[j] - points_[j];
        if (std::hypot(m.x, m.y) <= 1.0) continue;
        const float row[2] = {m.x, m.y};
        motions.push_back(cv::Mat(1, 2, CV_32F, const_cast<float*>(row)));
      }
      if (motions.rows < 2) continue;
      cv::Mat labels, centres;
      cv::kmeans(motions, 2, labels, cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 10, 1.0), 5,
                 cv::KMEANS_PP_CENTERS, centres);
      benchmark::DoNotOptimize(centres.data);
    }
  }

 private:
  const Scene& scene_;
  std::vector<cv::Rect> areas_;
  std::vector<cv::Point2f> points_, next_, corners_;
  std::vector<int> owners_;
  std::vector<unsigned char> status_;
  std::vector<float> errors_;
};

// The worker on one frame: Track, then its publication.
class WorkerSteps {
 public:
  WorkerSteps(Scene& scene, int persons, Ketrel_Track_Type type) : scene_(scene) {
    LogMessage::LogToDebug(LS_NONE);
    tracker_.SetTrackCallback(&done_);
    tracker_.SetFrameManager(&scene.pool);
    tracker_.Initialize(kCameraWidth, kCameraHeight, true, type);
    while (tracker_.object_tracker().state() == ObjectTracker::kStarting) std::this_thread::yield();
    std::vector<rect> people(scene.people.begin(), scene.people.begin() + persons);
    tracker_.SetTrackRects(people.data(), persons);
  }
  void Step(size_t step) {
    while (!tracker_.Track(scene_.ids[scene_.FrameAt(step)])) std::this_thread::yield();
    done_.WaitFor(++published_);
  }

 private:
  Scene& scene_;
  Tracker_Impl tracker_;
  DoneSignal done_;
  long published_ = 0;
};

template <class Steps, class... Args>
void Alone(benchmark::State& state, Args... args) {
  const int persons = static_cast<int>(state.range(0));
  Steps steps(SharedScene(), persons, args...);
  size_t step = 1;
  for (auto _ : state) steps.Step(step++);
  SetPerPerson(state, persons);
}

// Direct calls and the worker alternate frame by frame, so that both see the same load on a
// shared machine; the counters give each one's cost per person per frame and the difference.
template <class Direct>
void Paired(benchmark::State& state, Ketrel_Track_Type type) {
  using Ms = std::chrono::duration<double, std::milli>;
  const int persons = static_cast<int>(state.range(0));
  Direct direct(SharedScene(), persons);
  WorkerSteps worker(SharedScene(), persons, type);
  double direct_ms = 0.0, worker_ms = 0.0;
  size_t step = 1;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    direct.Step(step);
    const auto t1 = std::chrono::steady_clock::now();
    worker.Step(step);
    const auto t2 = std::chrono::steady_clock::now();
    direct_ms += Ms(t1 - t0).count();
    worker_ms += Ms(t2 - t1).count();
    ++step;
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["direct_ms_per_person"] = direct_ms / frames / persons;
  state.counters["worker_ms_per_person"] = worker_ms / frames / persons;
  state.counters["added_percent"] = 100.0 * (worker_ms - direct_ms) / direct_ms;
}

void DirectCorrelation(benchmark::State& state) { Alone<DirectCorrelationSteps>(state); }
void WorkerCorrelation(benchmark::State& state) { Alone<WorkerSteps>(state, 2); }
void DirectOpticalFlow(benchmark::State& state) { Alone<DirectOpticalFlowSteps>(state); }
void WorkerOpticalFlow(benchmark::State& state) { Alone<WorkerSteps>(state, 1); }
void PairedCorrelation(benchmark::State& state) { Paired<DirectCorrelationSteps>(state, 2); }
void PairedOpticalFlow(benchmark::State& state) { Paired<DirectOpticalFlowSteps>(state, 1); }

// The correlation back-end itself with 1, 6 or 20 people on one or two threads: the five people
// of the clip, repeated a quarter panorama apart for more. "frame_ms" is the wall time of one
// frame's update for all of them; "cpu_ms" the process CPU of all threads per frame.
void CorrelationPeople(benchmark::State& state) {
  Scene& scene = SharedScene();
  const int persons = static_cast<int>(state.range(0));
  CorrelationTracker tracker;
  tracker.SetThreadCount(static_cast<int>(state.range(1)));
  tracker.Init(0, true);
  for (int i = 0; i < persons; ++i) {
    rect r = scene.Working(scene.people[i % scene.people.size()]);
    r.x = std::fmod(r.x + 440.0f * static_cast<float>(i / scene.people.size()), 1760.0f - r.width);
    tracker.AddTracker(r, i);
  }
  size_t step = 0;
  tracker.UpdateImage(scene.gray[0]);  // starts every filter
  const auto cpu_start = ProcessCpuTime();
  for (auto _ : state) tracker.UpdateImage(scene.gray[scene.FrameAt(++step)]);
  state.counters["cpu_ms"] = (ProcessCpuTime() - cpu_start).count() / static_cast<double>(state.iterations());
  SetPerPerson(state, persons);
}

}  // namespace

BENCHMARK(CorrelationPeople)
    ->ArgNames({"people", "threads"})
    ->Args({1, 1})
    ->Args({6, 1})
    ->Args({6, 2})
    ->Args({20, 1})
    ->Args({20, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(DirectCorrelation)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WorkerCorrelation)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DirectOpticalFlow)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WorkerOpticalFlow)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PairedCorrelation)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PairedOpticalFlow)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
