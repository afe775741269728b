#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "CapturingLogSink.h"
#include "Detector_Impl.h"
#include "DetectorTestSupport.h"
#include "FrameManager_Impl.h"
#include "LogHelper/LogMessage.h"
#include "Nv12Fixture.h"

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 1080;

class DetectorWorker : public ::testing::Test {
 protected:
  void SetUp() override {
    LogMessage::AddLogSink(&sink_);
    ASSERT_TRUE(pool_.Initialize(kWidth, kHeight, true, 0));
    detector_.SetFrameManager(&pool_);
    detector_.SetDetectCallback(&done_);
    detector_.EnableReinforcementDetect(false);
  }
  void TearDown() override {
    detector_.Stop();
    LogMessage::AddLogSink(nullptr);
  }

  // A frame as the bridge hands it: added, then its own use taken.
  int AddFrame(bool need_bgr = true, bool need_gray = true) {
    const int id = pool_.AddFrame(image_.data.data(), kWidth, kHeight, need_bgr, need_gray);
    EXPECT_TRUE(pool_.ObtainFrame(id));
    return id;
  }
  int Uses() { return pool_.GetInternelInstance()->total_use_count(); }
  std::shared_ptr<ScriptedBackend::Script> UseScriptedBackend() {
    auto script = std::make_shared<ScriptedBackend::Script>();
    detector_.object_detector().SetBackendFactory(
        [script](bool) { return std::make_unique<ScriptedBackend>(script); });
    return script;
  }
  void Start(bool network) {
    ASSERT_TRUE(detector_.Initialize(kWidth, kHeight, true, 2, 0.6f, 0));
    detector_.SetKetrelDetectorMode(network);
  }
  // Fetches the result: its frame id and the two lists.
  int Fetch(std::vector<rect>& detect, std::vector<rect>& adjusted) {
    int count = -1;
    const int id = detector_.GetDetectRectsCount(&count);
    detect.assign(static_cast<size_t>(std::max(count, 0)), rect{});
    adjusted.assign(detect.size(), rect{});
    EXPECT_EQ(detector_.GetDetectRects(detect.data(), adjusted.data(), count), id);
    return id;
  }
  std::vector<int> LoggedIds(const std::string& text) {
    std::vector<int> ids;
    const std::regex pattern(text + " (\\d+)");
    for (const auto& [line, severity] : sink_.Lines()) {
      std::smatch m;
      if (std::regex_search(line, m, pattern)) ids.push_back(std::stoi(m[1]));
    }
    return ids;
  }

  CapturingLogSink sink_;
  FrameManager_Impl pool_;
  Detector_Impl detector_;
  DoneCounter done_;
  Nv12Image image_ = Nv12Noise(kWidth, kHeight);
};

TEST_F(DetectorWorker, CallerRectsArePublishedOnceInSourcePixels) {
  Start(false);
  EXPECT_FLOAT_EQ(detector_.object_detector().scale(), 1760.0f / 3840.0f);
  const int id = AddFrame();
  ASSERT_TRUE(detector_.Detect(id, true));
  rect given{100, 50, 40, 30, 7};
  detector_.SetDetectRects(&given, 1);
  ASSERT_TRUE(done_.WaitFor(1));

  int count = -1;
  ASSERT_EQ(detector_.GetDetectRectsCount(&count), id);
  ASSERT_EQ(count, 1);
  rect detect[2], adjusted[2];
  EXPECT_EQ(detector_.GetDetectRects(detect, adjusted, 2), -1);  // not the fetched count
  ASSERT_EQ(detector_.GetDetectRects(detect, adjusted, 1), id);
  EXPECT_NEAR(detect[0].x, 218.18f, 0.01f);
  EXPECT_NEAR(detect[0].width, 40 * 3840.0f / 1760.0f, 0.01f);
  EXPECT_EQ(detect[0].id, 7);
  // Without the refinement the adjusted list is the detect list, ids included.
  EXPECT_EQ(std::memcmp(&detect[0], &adjusted[0], sizeof(rect)), 0);
  // Handed out once: the next fetch finds nothing new but keeps the count.
  count = -1;
  EXPECT_EQ(detector_.GetDetectRectsCount(&count), -1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(detector_.GetDetectRects(detect, adjusted, 1), -1);

  pool_.ReleaseFrame(id);
  EXPECT_TRUE(Eventually([&] { return Uses() == 0; }));
}

TEST_F(DetectorWorker, SeamDuplicatesAreRemovedAndTheSurvivorWraps) {
  Start(false);
  const int id = AddFrame();
  ASSERT_TRUE(detector_.Detect(id, true));
  rect given[] = {{100, 50, 40, 40, 1}, {1860, 50, 40, 40, 2}, {500, 60, 30, 30, 3}};
  detector_.SetDetectRects(given, 3);
  ASSERT_TRUE(done_.WaitFor(1));
  std::vector<rect> detect, adjusted;
  ASSERT_EQ(Fetch(detect, adjusted), id);
  ASSERT_EQ(detect.size(), 2u);
  EXPECT_EQ(detect[0].id, 2);
  EXPECT_GT(detect[0].x, kWidth);  // beyond the source width: wrapped around the seam
  EXPECT_EQ(detect[1].id, 3);
  pool_.ReleaseFrame(id);
}

TEST_F(DetectorWorker, RefinementTracksASampleOfTheQueuedFramesAndGivesEveryUseBack) {
  auto script = UseScriptedBackend();
  script->open = false;
  script->results = {rect{800, 200, 60, 60, 5}};
  detector_.EnableReinforcementDetect(true);
  Start(true);
  std::vector<int> ids;
  ids.push_back(AddFrame());
  ASSERT_TRUE(detector_.Detect(ids[0], true));
  for (int i = 1; i < 10; ++i) {
    ids.push_back(AddFrame());
    EXPECT_TRUE(detector_.Detect(ids[i], false));  // a detect frame is held
  }
  for (const int id : ids) pool_.ReleaseFrame(id);  // the bridge's own uses
  script->Open();
  ASSERT_TRUE(done_.WaitFor(1));

  std::vector<rect> detect, adjusted;
  ASSERT_EQ(Fetch(detect, adjusted), ids[0]);
  ASSERT_EQ(detect.size(), 1u);
  EXPECT_EQ(detect[0].id, 5);
  ASSERT_EQ(adjusted.size(), 1u);
  EXPECT_EQ(adjusted[0].id, -1);
  // The still scene keeps the tracked face where it was found.
  EXPECT_NEAR(adjusted[0].x, detect[0].x, 20.0f);
  EXPECT_EQ(LoggedIds("local queue release frame"),
            (std::vector<int>{ids[0], ids[2], ids[5], ids[8], ids[9]}));
  EXPECT_EQ(LoggedIds("member queue release frame").size(), 10u);
  EXPECT_TRUE(Eventually([&] { return Uses() == 0; }));
}

TEST_F(DetectorWorker, AFailedDetectionGivesBackItsQueueSoTheNextStartsOnCurrentFrames) {
  auto script = UseScriptedBackend();
  script->open = false;
  script->outcomes = {false, true};
  detector_.EnableReinforcementDetect(true);
  Start(true);
  const int first = AddFrame();
  ASSERT_TRUE(detector_.Detect(first, true));
  const int queued = AddFrame();
  detector_.Detect(queued, false);
  pool_.ReleaseFrame(first);
  pool_.ReleaseFrame(queued);
  script->Open();
  EXPECT_TRUE(Eventually([&] { return Uses() == 0; }));
  EXPECT_EQ(done_.count(), 0);

  const int second = AddFrame();
  ASSERT_TRUE(Eventually([&] { return detector_.Detect(second, true); }));
  ASSERT_TRUE(done_.WaitFor(1));
  EXPECT_TRUE(sink_.Contains("detect frame " + std::to_string(second) + " done, 1 frames queued"));
  EXPECT_EQ(LoggedIds("local queue release frame"), (std::vector<int>{second}));
  pool_.ReleaseFrame(second);
  EXPECT_TRUE(Eventually([&] { return Uses() == 0; }));
}

TEST_F(DetectorWorker, TheModeChoosesTheSameBackEndBeforeOrAfterInitialize) {
  struct Case {
    bool mode_first;
    bool network;
  };
  for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
    SCOPED_TRACE(std::string(c.mode_first ? "mode first, " : "initialize first, ") + (c.network ? "network" : "caller"));
    Detector_Impl detector;
    std::vector<bool> built;
    std::mutex mutex;
    auto script = std::make_shared<ScriptedBackend::Script>();
    detector.object_detector().SetBackendFactory([&](bool network) {
      std::lock_guard lock(mutex);
      built.push_back(network);
      return std::make_unique<ScriptedBackend>(script);
    });
    detector.SetFrameManager(&pool_);
    if (c.mode_first) detector.SetKetrelDetectorMode(c.network);
    ASSERT_TRUE(detector.Initialize(kWidth, kHeight, true, 2, 0.6f, 0));
    if (!c.mode_first) detector.SetKetrelDetectorMode(c.network);
    DoneCounter done;
    detector.SetDetectCallback(&done);
    const int id = AddFrame();
    ASSERT_TRUE(detector.Detect(id, true));
    detector.SetDetectRects(nullptr, 0);
    ASSERT_TRUE(done.WaitFor(1));
    std::lock_guard lock(mutex);
    EXPECT_EQ(built, std::vector<bool>{c.network});
    pool_.ReleaseFrame(id);
  }
}

TEST_F(DetectorWorker, ANetworkModelThatCannotLoadEndsInTheFailedState) {
  ::setenv("KETREL_MODEL_DIR", "/nonexistent/corvalle-models", 1);
  Start(true);
  const int id = AddFrame();
  ASSERT_TRUE(detector_.Detect(id, true));
  EXPECT_TRUE(Eventually([&] { return detector_.object_detector().state() == ObjectDetector::kFailed; }));
  ::unsetenv("KETREL_MODEL_DIR");
  EXPECT_TRUE(sink_.Contains("face model not found: /nonexistent/corvalle-models/"));
  EXPECT_FALSE(detector_.Detect(id, true));
  int count = 42;
  EXPECT_EQ(detector_.GetDetectRectsCount(&count), -1);
  EXPECT_EQ(count, 42);
  pool_.ReleaseFrame(id);
  EXPECT_TRUE(Eventually([&] { return Uses() == 0; }));
  // A later Initialize starts a new worker.
  detector_.SetKetrelDetectorMode(false);
  EXPECT_TRUE(detector_.Initialize(kWidth, kHeight, true, 2, 0.6f, 0));
  EXPECT_EQ(detector_.object_detector().state(), ObjectDetector::kRunning);
}

TEST_F(DetectorWorker, AFrameWithoutThePlanesTheModeNeedsIsRefusedAtHandIn) {
  UseScriptedBackend();
  Start(true);
  const int bare = AddFrame(false, false);
  EXPECT_FALSE(detector_.Detect(bare, true));
  const int gray = AddFrame(false, true);
  EXPECT_FALSE(detector_.Detect(gray, true));
  EXPECT_EQ(Uses(), 2);  // only the bridge's uses
  EXPECT_TRUE(sink_.Contains("lacks the planes detection needs"));
  // Gray is enough for the caller's rects.
  detector_.SetKetrelDetectorMode(false);
  EXPECT_TRUE(detector_.Detect(gray, true));
  // Switched to the network before the caller's rects came: the cycle ends instead of waiting.
  detector_.SetKetrelDetectorMode(true);
  EXPECT_TRUE(Eventually([&] { return Uses() == 2; }));
  EXPECT_TRUE(sink_.Contains("wait for frame " + std::to_string(gray) + " ready"));
  EXPECT_EQ(done_.count(), 0);
}

TEST_F(DetectorWorker, OutsideADetectionNothingIsQueuedAndAStoppedDetectorRefuses) {
  int count = 5;
  rect r{};
  EXPECT_FALSE(detector_.Detect(1, true));
  EXPECT_EQ(detector_.GetDetectRectsCount(&count), -1);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(detector_.GetDetectRects(&r, &r, 0), -1);
  detector_.SetDetectRects(&r, 1);  // ignored

  Start(false);
  EXPECT_TRUE(detector_.Initialize(kWidth, kHeight, true, 2, 0.1f, 0));   // the threshold is not compared
  EXPECT_FALSE(detector_.Initialize(kWidth, kHeight, false, 2, 0.6f, 0));
  const int id = AddFrame();
  EXPECT_FALSE(detector_.Detect(id, false));
  EXPECT_EQ(Uses(), 1);
  EXPECT_FALSE(detector_.Detect(987654, true));  // unknown id
  EXPECT_EQ(detector_.GetDetectRectsCount(nullptr), -1);
  detector_.SetMinRectSideLength(99);
  EXPECT_EQ(detector_.object_detector().min_rect_side_length(), 100);
  detector_.SetMinRectSideLength(150);
  EXPECT_EQ(detector_.object_detector().min_rect_side_length(), 150);
  pool_.ReleaseFrame(id);
}

TEST_F(DetectorWorker, WaitingForCallerRectsSkipsNewDetectFramesAndStopGivesEverythingBack) {
  Start(false);
  const int first = AddFrame();
  ASSERT_TRUE(detector_.Detect(first, true));
  const int second = AddFrame();
  EXPECT_TRUE(detector_.Detect(second, true));
  EXPECT_TRUE(sink_.Contains("previous detect is still processing, skip this detect frame"));
  EXPECT_EQ(Uses(), 2 + 2 + 1);  // the bridge's two, the detect frame's two, the queued one
  EXPECT_EQ(done_.count(), 0);
  detector_.Stop();
  EXPECT_EQ(Uses(), 2);
  EXPECT_FALSE(detector_.Detect(first, true));
}

}  // namespace
