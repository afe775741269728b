// The tracker worker: result protocol, refusals, seam wrapping of published rects, frame uses.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

#include "CapturingLogSink.h"
#include "IKetrel_inst.h"
#include "MovingPatch.h"
#include "ObjectTracker/Imp/CorrelationTracker.h"
#include "ObjectTracker/Imp/TrackerImp.h"
#include "TrackerRig.h"

namespace {

// A back-end that reports scripted working-size rects, and can hold a frame in work.
struct Script {
  std::mutex mutex;
  std::vector<rect> reported;  // by index; an object without one reports its added rect
  std::vector<std::pair<rect, int>> added;
  std::atomic<bool> hold{false};
  std::atomic<bool> in_update{false};
  std::atomic<bool> update_result{true};
  std::atomic<int> updates{0};
};

class ScriptedBackend : public TrackerImp {
 public:
  explicit ScriptedBackend(std::shared_ptr<Script> script) : script_(std::move(script)) {}
  bool AddTracker(rect r, int id) override {
    std::lock_guard lock(script_->mutex);
    script_->added.emplace_back(r, id);
    return true;
  }
  bool RemoveTracker(int id) override {
    std::lock_guard lock(script_->mutex);
    auto& added = script_->added;
    for (auto it = added.begin(); it != added.end(); ++it)
      if (it->second == id) {
        added.erase(it);
        break;
      }
    return true;
  }
  bool UpdateFrame(std::shared_ptr<VideoFrame>, std::shared_ptr<VideoFrame>, bool) override {
    script_->in_update = true;
    while (script_->hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    script_->in_update = false;
    ++script_->updates;
    return script_->update_result;
  }
  size_t GetTrackingObjSize() override {
    std::lock_guard lock(script_->mutex);
    return script_->added.size();
  }
  bool GetTrackingObj(size_t index, rect& r, double& confidence, int& id) override {
    std::lock_guard lock(script_->mutex);
    r = index < script_->reported.size() ? script_->reported[index] : script_->added[index].first;
    id = script_->added[index].second;
    confidence = 50.0 + static_cast<double>(index);
    return true;
  }
  bool Init(Ketrel_Track_Mode, bool) override { return true; }

 private:
  std::shared_ptr<Script> script_;
};

ObjectTracker::BackendFactory Scripted(const std::shared_ptr<Script>& script) {
  return [script](Ketrel_Track_Type) { return std::make_unique<ScriptedBackend>(script); };
}

class TrackerWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override { SetLogSink(&sink_); }
  void TearDown() override { SetLogSink(nullptr); }
  CapturingLogSink sink_;
  std::shared_ptr<Script> script_ = std::make_shared<Script>();
  const cv::Mat gray_3840_ = cv::Mat(1920, 3840, CV_8UC1, cv::Scalar(100));
};

TEST_F(TrackerWorkerTest, ResultProtocol) {
  TrackerRig rig(3840, 1920, true, 1, Scripted(script_));
  Tracker_Impl& tracker = rig.tracker();
  int count = 5;
  EXPECT_EQ(tracker.GetTrackRectsCount(&count), -1);
  EXPECT_EQ(count, -1);

  rect rects[] = {{100, 200, 300, 400, 11}, {1000, 500, 220, 440, 12}};
  tracker.SetTrackRects(rects, 2);
  const int first = rig.AddGray(gray_3840_);
  std::vector<rect> out;
  std::vector<double> confidences;
  ASSERT_TRUE(rig.TrackAndRead(first, out, &confidences));
  ASSERT_EQ(out.size(), 2u);
  // Scaled to working pixels for the back-end and back for the caller.
  {
    std::lock_guard lock(script_->mutex);
    EXPECT_NEAR(script_->added[0].first.x, 100 * 1760.0f / 3840, 1e-3);
    EXPECT_EQ(script_->added[0].first.id, -1);
  }
  EXPECT_NEAR(out[0].x, 100, 1e-3);
  EXPECT_NEAR(out[1].height, 440, 1e-3);
  EXPECT_EQ(out[0].id, 11);
  EXPECT_EQ(out[1].id, 12);
  EXPECT_EQ(confidences, (std::vector<double>{50.0, 51.0}));
  // Reported again until something newer.
  EXPECT_EQ(tracker.GetTrackRectsCount(&count), first);
  EXPECT_EQ(count, 2);
  rect one;
  EXPECT_EQ(tracker.GetTrackRects(&one, 1), -1);
  double confidence;
  EXPECT_EQ(tracker.GetTrackConfidences(&confidence, 1), -1);
  EXPECT_EQ(tracker.GetTrackRects(nullptr, 2), -1);

  tracker.SetTrackRects(rects, 1);
  EXPECT_EQ(tracker.GetTrackRectsCount(&count), -1);
  EXPECT_EQ(count, -1);
  rig.pool().ReleaseFrame(first);
  const int second = rig.AddGray(gray_3840_);
  ASSERT_TRUE(rig.TrackAndRead(second, out));
  EXPECT_EQ(out.size(), 1u);
  rig.pool().ReleaseFrame(second);
  // Bad counts are ignored, not read from.
  tracker.SetTrackRects(nullptr, 3);
  tracker.SetTrackRects(rects, -1);
  EXPECT_EQ(tracker.GetTrackRectsCount(&count), second);
  EXPECT_EQ(tracker.GetTrackRectsCount(nullptr), -1);
}

TEST_F(TrackerWorkerTest, InitializeAndStoppedRefusals) {
  FrameManager_Impl pool;
  pool.Initialize(3840, 1920, true, 0);
  Tracker_Impl tracker;
  tracker.SetFrameManager(&pool);
  int count = 7;
  EXPECT_FALSE(tracker.Track(1));
  EXPECT_EQ(tracker.GetTrackRectsCount(&count), -1);
  EXPECT_EQ(count, 7);
  EXPECT_FALSE(tracker.Initialize(0, 1920, true, 2));
  ASSERT_TRUE(tracker.Initialize(3840, 1920, true, 2));
  ASSERT_TRUE(WaitUntil([&] { return tracker.object_tracker().state() == ObjectTracker::kRunning; }));
  EXPECT_TRUE(sink_.Contains("ObjectTracker run type 2 with width: 3840, height: 1920, is_360: 1"));
  EXPECT_TRUE(tracker.Initialize(3840, 1920, true, 2));
  EXPECT_FALSE(tracker.Initialize(3840, 1920, true, 1));
  EXPECT_FALSE(tracker.Initialize(1920, 1080, false, 2));
  EXPECT_FLOAT_EQ(tracker.object_tracker().scale(), 1760.0f / 3840);
  EXPECT_FALSE(tracker.Track(12345));  // unknown id

  tracker.Stop();
  EXPECT_FALSE(tracker.Track(1));
  ASSERT_TRUE(tracker.Initialize(1280, 720, false, 1));
  EXPECT_TRUE(sink_.Contains("no need to scale"));
  EXPECT_FLOAT_EQ(tracker.object_tracker().scale(), 1.0f);
}

TEST_F(TrackerWorkerTest, NoBackendMeansFailedUntilRestarted) {
  std::atomic<int> calls{0};
  TrackerRig rig(3840, 1920, true, 1, [&](Ketrel_Track_Type) -> std::unique_ptr<TrackerImp> {
    if (calls++ == 0) throw std::bad_alloc();
    return std::make_unique<ScriptedBackend>(script_);
  });
  EXPECT_EQ(rig.tracker().object_tracker().state(), ObjectTracker::kFailed);
  const int id = rig.AddGray(gray_3840_);
  EXPECT_FALSE(rig.tracker().Track(id));
  ASSERT_TRUE(rig.tracker().Initialize(3840, 1920, true, 1));
  EXPECT_TRUE(WaitUntil([&] { return rig.tracker().object_tracker().state() == ObjectTracker::kRunning; }));
  EXPECT_TRUE(rig.tracker().Track(id));
}

// A back-end that takes a while to make must not cost the caller the rects it hands over right
// after Initialize returned true.
TEST_F(TrackerWorkerTest, RectsGivenRightAfterStartAreKept) {
  FrameManager_Impl pool;
  pool.Initialize(3840, 1920, true, 0);
  Tracker_Impl tracker;
  tracker.SetFrameManager(&pool);
  tracker.object_tracker().SetBackendFactory([this](Ketrel_Track_Type) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return std::make_unique<ScriptedBackend>(script_);
  });
  ASSERT_TRUE(tracker.Initialize(3840, 1920, true, 1));
  rect r{100, 100, 200, 200, 3};
  tracker.SetTrackRects(&r, 1);
  std::vector<uint8_t> nv12(3840 * 1920 * 3 / 2, 100);
  const int id = pool.AddFrame(nv12.data(), 3840, 1920, false, true);
  ASSERT_TRUE(tracker.Track(id));
  int count = 0;
  EXPECT_TRUE(WaitUntil([&] { return tracker.GetTrackRectsCount(&count) == id; }));
  EXPECT_EQ(count, 1);
}

TEST_F(TrackerWorkerTest, BusyTrackerRefusesAndQueuesNothing) {
  TrackerRig rig(3840, 1920, true, 1, Scripted(script_));
  rect r{100, 100, 200, 200, 1};
  rig.tracker().SetTrackRects(&r, 1);
  script_->hold = true;
  const int first = rig.AddGray(gray_3840_);
  const int second = rig.AddGray(gray_3840_);
  ASSERT_TRUE(rig.tracker().Track(first));
  ASSERT_TRUE(WaitUntil([&] { return script_->in_update.load(); }));
  EXPECT_FALSE(rig.tracker().Track(second));
  script_->hold = false;
  int count = 0;
  ASSERT_TRUE(WaitUntil([&] { return rig.tracker().GetTrackRectsCount(&count) == first; }));
  // The refused id was not queued: the worker goes idle after the first frame.
  EXPECT_TRUE(rig.WaitForUses(2 + 1));  // two caller uses, one previous frame
  EXPECT_EQ(script_->updates.load(), 1);
  EXPECT_TRUE(sink_.Contains("previous track is still processing, skip this track frame"));
}

TEST_F(TrackerWorkerTest, PublishedRectsWrapAtSeamOrStayInFlatFrame) {
  struct Case {
    int width, height;
    bool is_360;
    rect reported;  // working pixels
    float expected_x;
  };
  const float k = 3840.0f / 1760.0f;
  const Case cases[] = {
      {3840, 1920, true, {1800, 10, 100, 50, -1}, 40 * k},
      {3840, 1920, true, {-20, 10, 100, 50, -1}, 1740 * k},
      {3840, 1920, true, {1700, 10, 100, 50, -1}, 1700 * k},
      {1920, 1024, false, {1900, 10, 100, 50, -1}, 1820},
      {1920, 1024, false, {-30, 10, 100, 50, -1}, 0},
  };
  for (const Case& c : cases) {
    auto script = std::make_shared<Script>();
    script->reported = {c.reported};
    TrackerRig rig(c.width, c.height, c.is_360, 1, Scripted(script));
    rect r{10, 10, 100, 100, 5};
    rig.tracker().SetTrackRects(&r, 1);
    std::vector<rect> out;
    ASSERT_TRUE(rig.TrackAndRead(rig.AddGray(cv::Mat(c.height, c.width, CV_8UC1, cv::Scalar(9))), out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].x, c.expected_x, 1e-2) << c.reported.x;
    EXPECT_NEAR(out[0].width, c.reported.width * (c.is_360 ? k : 1.0f), 1e-2);
  }
}

TEST_F(TrackerWorkerTest, RectsTooSmallToTrackAreSkipped) {
  TrackerRig rig(3840, 1920, true, 1, Scripted(script_));
  // 1.5 caller pixels is under one working pixel at this scale.
  rect rects[] = {{10, 10, 0, 50, 1}, {10, 10, 50, 1.5f, 2}, {10, 10, 60, -40, 3}, {500, 100, 80, 90, 4}};
  rig.tracker().SetTrackRects(rects, 4);
  std::vector<rect> out;
  ASSERT_TRUE(rig.TrackAndRead(rig.AddGray(gray_3840_), out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].id, 4);
  EXPECT_TRUE(sink_.Contains("[WARNING][tracking_thread]["));
  EXPECT_TRUE(sink_.Contains("rect id 1 has invalid size: 0, 50"));
  EXPECT_TRUE(sink_.Contains("rect id 2 has invalid size: 50, 1"));
  EXPECT_TRUE(sink_.Contains("rect id 3 has invalid size: 60, -40"));

  // Nothing left to track: the result is emptied and the frame is held until the rects change.
  rig.tracker().SetTrackRects(rects, 1);
  const int held = rig.AddGray(gray_3840_);
  ASSERT_TRUE(rig.tracker().Track(held));
  ASSERT_TRUE(WaitUntil([&] { return sink_.Contains("tracker->GetTrackingObjSize() == 0, it should not be 0"); }));
  EXPECT_FALSE(rig.tracker().Track(rig.AddGray(gray_3840_)));
  rig.tracker().SetTrackRects(&rects[3], 1);
  int count = 0;
  EXPECT_TRUE(WaitUntil([&] { return rig.tracker().GetTrackRectsCount(&count) == held; }));
  EXPECT_EQ(count, 1);
}

TEST_F(TrackerWorkerTest, EveryUseGoesBackToThePool) {
  TrackerRig rig(3840, 1920, true, 1, Scripted(script_));
  rect r{100, 100, 200, 200, 1};
  rig.tracker().SetTrackRects(&r, 1);
  std::vector<rect> out;
  for (int i = 0; i < 3; ++i) {
    const int id = rig.AddGray(gray_3840_);
    ASSERT_TRUE(rig.TrackAndRead(id, out));
    rig.pool().ReleaseFrame(id);
  }
  EXPECT_TRUE(rig.WaitForUses(1));  // the previous frame

  // A frame without a gray plane is given back unworked.
  const int no_gray = rig.AddGray(gray_3840_, false);
  ASSERT_TRUE(rig.tracker().Track(no_gray));
  EXPECT_TRUE(rig.WaitForUses(2));
  EXPECT_TRUE(sink_.Contains("due to gray frame is not ready"));
  rig.pool().ReleaseFrame(no_gray);

  // A failed update keeps the previous frame and publishes nothing.
  script_->update_result = false;
  const int failed = rig.AddGray(gray_3840_);
  ASSERT_TRUE(rig.tracker().Track(failed));
  EXPECT_TRUE(WaitUntil([&] { return script_->updates.load() == 4; }));
  EXPECT_TRUE(rig.WaitForUses(2));
  int count = 0;
  EXPECT_NE(rig.tracker().GetTrackRectsCount(&count), failed);
  rig.pool().ReleaseFrame(failed);

  // No rects: the handed-over frame and the previous frame both go back.
  rig.tracker().SetTrackRects(nullptr, 0);
  const int idle = rig.AddGray(gray_3840_);
  ASSERT_TRUE(rig.tracker().Track(idle));
  EXPECT_TRUE(rig.WaitForUses(1));
  EXPECT_TRUE(sink_.Contains("due to no user rect"));
  rig.pool().ReleaseFrame(idle);

  // Stop gives back what the worker holds, also a frame still waiting.
  rig.tracker().SetTrackRects(&r, 1);
  script_->update_result = true;
  const int tracked = rig.AddGray(gray_3840_);
  ASSERT_TRUE(rig.TrackAndRead(tracked, out));
  rig.pool().ReleaseFrame(tracked);
  script_->hold = true;
  const int waiting = rig.AddGray(gray_3840_);
  ASSERT_TRUE(rig.tracker().Track(waiting));
  rig.pool().ReleaseFrame(waiting);
  ASSERT_TRUE(WaitUntil([&] { return script_->in_update.load(); }));
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    script_->hold = false;
  });
  rig.tracker().Stop();
  release.join();
  EXPECT_EQ(rig.Uses(), 0);
}

// New rects given while an update of the old ones runs: that update's result is not published
// as the current one; the next tracked frame publishes the new rects.
TEST_F(TrackerWorkerTest, RectsSetDuringAnUpdateAreNotAnsweredWithTheOldOnes) {
  TrackerRig rig(3840, 1920, true, 1, Scripted(script_));
  rect old_rect{100, 100, 200, 200, 1};
  rig.tracker().SetTrackRects(&old_rect, 1);
  std::vector<rect> out;
  ASSERT_TRUE(rig.TrackAndRead(rig.AddGray(gray_3840_), out));  // builds the old set
  script_->hold = true;
  const int during = rig.AddGray(gray_3840_);
  ASSERT_TRUE(rig.tracker().Track(during));
  ASSERT_TRUE(WaitUntil([&] { return script_->in_update.load(); }));
  rect new_rect{900, 100, 200, 200, 2};
  rig.tracker().SetTrackRects(&new_rect, 1);
  script_->hold = false;
  ASSERT_TRUE(WaitUntil([&] { return !script_->in_update.load() && script_->updates.load() == 2; }));
  int count = -1;
  EXPECT_NE(rig.tracker().GetTrackRectsCount(&count), during);
  ASSERT_TRUE(rig.TrackAndRead(rig.AddGray(gray_3840_), out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].id, 2);
}

// Caller rects that are not finite, larger than the frame or far off it are refused with the
// invalid-size line, and a back-end reading back an unusable rect publishes nothing for it.
TEST_F(TrackerWorkerTest, UnusableRectsInAndOutAreRefused) {
  const float inf = INFINITY, nan = std::nanf("");
  TrackerRig rig(3840, 1920, true, 1, Scripted(script_));
  rect rects[] = {{10, 10, inf, 50, 1},     {10, 10, 50, inf, 2},      {nan, 10, 50, 50, 3},
                  {10, 10, 1e9f, 1e9f, 4},  {1e9f, 10, 50, 50, 5},     {500, 100, 80, 90, 6},
                  {700, 100, 80, 90, 7}};
  script_->reported = {rect{500 * 1760.0f / 3840, 40, 30, 40, -1}, rect{0, 0, -79.8f, -62.3f, -1}};
  rig.tracker().SetTrackRects(rects, 7);
  std::vector<rect> out;
  ASSERT_TRUE(rig.TrackAndRead(rig.AddGray(gray_3840_), out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].id, 6);
  for (int id = 1; id <= 5; ++id)
    EXPECT_TRUE(sink_.Contains("rect id " + std::to_string(id) + " has invalid size")) << id;
  EXPECT_TRUE(sink_.Contains("tracked rect id 7 is unusable, not published"));
}

// The correlation tracker itself: a filter that runs off the image keeps the object where it
// was last seen instead of reading back a negative size, and its confidence stays finite.
TEST(CorrelationTrackerEdges, AnObjectLeavingTheImageNeverReadsBackANegativeSize) {
  CorrelationTracker tracker;
  ASSERT_TRUE(tracker.AddTracker({0, 0, 60, 60, -1}, 1));
  ASSERT_TRUE(tracker.AddTracker({-100, -80, 20, 18, -1}, 2));  // wholly above and left of the image
  const MovingPatch scene(400, 640, false, {60, 60});
  for (int step = 0; step < 12; ++step) {
    ASSERT_TRUE(tracker.UpdateImage(scene.Frame({-10.0f * step, -8.0f * step})));
    for (size_t index = 0; index < 2; ++index) {
      SCOPED_TRACE(testing::Message() << "object " << index << " step " << step);
      rect r;
      double confidence = 0;
      int id = -1;
      ASSERT_TRUE(tracker.GetTrackingObj(index, r, confidence, id));
      EXPECT_GT(r.width, 0.0f);
      EXPECT_GT(r.height, 0.0f);
      EXPECT_TRUE(std::isfinite(confidence));
    }
  }
}

TEST(TrackerFactory, CreateAndReleaseThroughTheLibrary) {
  IKETREL_TRACKER* tracker = nullptr;
  ASSERT_TRUE(CreateIKetrelTrackerObject(&tracker));
  ASSERT_NE(tracker, nullptr);
  EXPECT_TRUE(tracker->Initialize(4992, 1248, true, 2));
  EXPECT_TRUE(ReleaseIKetrelTrackerObject(tracker));
  EXPECT_FALSE(CreateIKetrelTrackerObject(nullptr));
  EXPECT_FALSE(ReleaseIKetrelTrackerObject(nullptr));
}

}  // namespace
