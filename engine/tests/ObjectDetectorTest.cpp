#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "CapturingLogSink.h"
#include "Detector_Impl.h"
#include "DetectorTestSupport.h"
#include "FrameManager_Impl.h"
#include "LogHelper/LogMessage.h"
#include "MovingPatch.h"
#include "Nv12Fixture.h"

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 1080;

// The start loads the network model whatever the mode; a test program is no installed library,
// so it names the shipped models itself.
void UseShippedModels() { ::setenv("KETREL_MODEL_DIR", CORVALLE_DATA_DIR "/models", 1); }

class DetectorWorker : public ::testing::Test {
 protected:
  void SetUp() override {
    UseShippedModels();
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
    // The network back-end is always set up at the start, to check the model; caller mode then
    // builds its own at the first detection.
    EXPECT_EQ(built, c.network ? std::vector<bool>{true} : (std::vector<bool>{true, false}));
    pool_.ReleaseFrame(id);
  }
}

TEST_F(DetectorWorker, ANetworkModelThatCannotLoadFailsInitialize) {
  ::setenv("KETREL_MODEL_DIR", "/nonexistent/corvalle-models", 1);
  EXPECT_FALSE(detector_.Initialize(kWidth, kHeight, true, 2, 0.6f, 0));
  UseShippedModels();
  EXPECT_EQ(detector_.object_detector().state(), ObjectDetector::kFailed);
  EXPECT_TRUE(sink_.Contains("face model not found: /nonexistent/corvalle-models/"));
  const int id = AddFrame();
  EXPECT_FALSE(detector_.Detect(id, true));
  int count = 42;
  EXPECT_EQ(detector_.GetDetectRectsCount(&count), -1);
  EXPECT_EQ(count, 42);
  pool_.ReleaseFrame(id);
  EXPECT_EQ(Uses(), 0);
  // A later Initialize starts a new worker.
  EXPECT_TRUE(detector_.Initialize(kWidth, kHeight, true, 2, 0.6f, 0));
  EXPECT_EQ(detector_.object_detector().state(), ObjectDetector::kRunning);
}

// Model files that are there but are no model: noticed at Initialize too.
TEST_F(DetectorWorker, ATruncatedOrForeignModelFileFailsInitialize) {
  const std::string dir = ::testing::TempDir() + "corvalle-bad-models";
  std::filesystem::create_directories(dir);
  for (const char* content : {"", "not a model at all", "\x08\x07\x12\x04"}) {
    SCOPED_TRACE(content);
    {
      std::ofstream settings(dir + "/face_detection.yml");
      settings << "%YAML:1.0\nmodel: bad.onnx\nlayout: blazeface\n";
      std::ofstream(dir + "/bad.onnx", std::ios::binary) << content;
    }
    ::setenv("KETREL_MODEL_DIR", dir.c_str(), 1);
    Detector_Impl detector;
    EXPECT_FALSE(detector.Initialize(kWidth, kHeight, true, 2, 0.6f, 0));
    EXPECT_EQ(detector.object_detector().state(), ObjectDetector::kFailed);
    UseShippedModels();
  }
  std::filesystem::remove_all(dir);
}

TEST_F(DetectorWorker, AThresholdOutsideZeroToOneFailsInitialize) {
  UseScriptedBackend();
  for (const float threshold : {std::nanf(""), -1.0f, 1.5f, INFINITY}) {
    SCOPED_TRACE(threshold);
    EXPECT_FALSE(detector_.Initialize(kWidth, kHeight, true, 2, threshold, 0));
  }
  EXPECT_TRUE(sink_.Contains("detector threshold"));
  for (const float threshold : {0.0f, 1.0f}) {
    EXPECT_TRUE(detector_.Initialize(kWidth, kHeight, true, 2, threshold, 0));
    detector_.Stop();
  }
}

// Caller rects must be finite, not empty and on the working frame (1920 x 504 here); the
// usable ones are published, at most 1000 of them.
TEST_F(DetectorWorker, UnusableCallerRectsAreRefusedAndTheCountIsBounded) {
  Start(false);
  const float nan = std::nanf(""), inf = INFINITY;
  std::vector<rect> given{{nan, 10, 40, 40, 1},  {10, 10, inf, 40, 2},     {10, 10, nan, 40, 3},
                          {10, 10, -40, 40, 4},  {5000, 10, 40, 40, 5},    {10, 10, 1e9f, 1e9f, 6},
                          {-80, 10, 40, 40, 7},  {100, 50, 40, 30, 8}};
  int id = AddFrame();
  ASSERT_TRUE(detector_.Detect(id, true));
  detector_.SetDetectRects(given.data(), static_cast<int>(given.size()));
  ASSERT_TRUE(done_.WaitFor(1));
  std::vector<rect> detect, adjusted;
  ASSERT_EQ(Fetch(detect, adjusted), id);
  ASSERT_EQ(detect.size(), 1u);
  EXPECT_EQ(detect[0].id, 8);
  EXPECT_TRUE(sink_.Contains("7 caller rects refused"));
  pool_.ReleaseFrame(id);
  EXPECT_TRUE(Eventually([&] { return Uses() == 0; }));
}

// A flat camera: no seam duplicates to compare, so thousands of rects stay cheap to publish.
class FlatDetector : public ::testing::Test {
 protected:
  static constexpr int kW = 1920, kH = 1080;
  void SetUp() override {
    UseShippedModels();
    LogMessage::AddLogSink(&sink_);
    ASSERT_TRUE(pool_.Initialize(kW, kH, false, 0));
    detector_.SetFrameManager(&pool_);
    detector_.SetDetectCallback(&done_);
  }
  void TearDown() override {
    detector_.Stop();
    LogMessage::AddLogSink(nullptr);
  }
  int AddFrame() { return pool_.AddFrame(image_.data.data(), kW, kH, true, true); }
  int Uses() { return pool_.GetInternelInstance()->total_use_count(); }

  CapturingLogSink sink_;
  FrameManager_Impl pool_;
  Detector_Impl detector_;
  DoneCounter done_;
  Nv12Image image_ = Nv12Noise(kW, kH);
};

TEST_F(FlatDetector, AtMostAThousandCallerRectsArePublished) {
  detector_.EnableReinforcementDetect(false);
  ASSERT_TRUE(detector_.Initialize(kW, kH, false, 2, 0.6f, 0));
  std::vector<rect> many(10000, rect{500, 50, 40, 30, 9});
  const int id = AddFrame();
  ASSERT_TRUE(detector_.Detect(id, true));
  detector_.SetDetectRects(many.data(), static_cast<int>(many.size()));
  ASSERT_TRUE(done_.WaitFor(1));
  int count = -1;
  EXPECT_EQ(detector_.GetDetectRectsCount(&count), id);
  EXPECT_EQ(count, static_cast<int>(ObjectDetector::kRectRoom));
  EXPECT_TRUE(sink_.Contains("caller rects beyond 1000 left out"));
}

// A detector refining a thousand caller rects through thirty frames is stopped mid-way: Stop
// returns without waiting for the refinement, and every use comes back.
TEST_F(FlatDetector, StopDuringALongRefinementIsPrompt) {
  detector_.EnableReinforcementDetect(true);
  ASSERT_TRUE(detector_.Initialize(kW, kH, false, 2, 0.6f, 0));
  ASSERT_TRUE(detector_.Detect(AddFrame(), true));
  for (int i = 0; i < 40; ++i) detector_.Detect(AddFrame(), false);
  std::vector<rect> many;
  for (int i = 0; i < 10000; ++i)
    many.push_back({static_cast<float>(i % 1800), static_cast<float>(i % 400), 60, 60, i});
  detector_.SetDetectRects(many.data(), static_cast<int>(many.size()));
  ASSERT_TRUE(Eventually([&] { return sink_.Contains("result rect size 1000"); }));
  detector_.Stop();
  EXPECT_EQ(Uses(), 0);
}

// While the host is slow to hand its rects in, arriving frames are queued with a use each: the
// queue stays bounded and every use comes back.
TEST_F(DetectorWorker, TheQueueWhileWaitingForCallerRectsIsBounded) {
  detector_.EnableReinforcementDetect(true);
  Start(false);
  const int first = AddFrame(false, true);
  ASSERT_TRUE(detector_.Detect(first, true));
  pool_.ReleaseFrame(first);
  for (int i = 0; i < 400; ++i) {
    const int id = AddFrame(false, true);
    EXPECT_TRUE(detector_.Detect(id, false));
    pool_.ReleaseFrame(id);
  }
  // The detect frame's two uses and one per queued frame.
  EXPECT_LE(Uses(), static_cast<int>(ObjectDetector::kMaxQueuedFrames) + 2);
  rect given{100, 50, 40, 30, 7};
  detector_.SetDetectRects(&given, 1);
  ASSERT_TRUE(done_.WaitFor(1));
  EXPECT_TRUE(Eventually([&] { return Uses() == 0; }));
}

// Refinement on moving content: the back-end finds the patch on the detect frame, the queued
// frames move it right, and the adjusted rect follows while the detect rect stays.
TEST(DetectorRefinement, TheAdjustedRectFollowsThePatchThroughTheQueuedFrames) {
  constexpr int kW = 1920, kH = 1024;
  const MovingPatch scene(kH, kW, false);
  FrameManager_Impl pool;
  ASSERT_TRUE(pool.Initialize(kW, kH, false, 0));
  Detector_Impl detector;
  auto script = std::make_shared<ScriptedBackend::Script>();
  script->open = false;
  script->results = {rect{400, 300, 80, 80, 1}};
  detector.object_detector().SetBackendFactory([script](bool) { return std::make_unique<ScriptedBackend>(script); });
  detector.SetFrameManager(&pool);
  DoneCounter done;
  detector.SetDetectCallback(&done);
  detector.EnableReinforcementDetect(true);
  ASSERT_TRUE(detector.Initialize(kW, kH, false, 2, 0.6f, 0));
  detector.SetKetrelDetectorMode(true);
  for (int i = 0; i < 10; ++i) {
    const Nv12Image frame = Nv12FromBgr(scene.FrameBgr({400.0f + 6.0f * i, 300.0f}));
    const int id = pool.AddFrame(frame.data.data(), kW, kH, true, true);
    ASSERT_GE(id, 0);
    EXPECT_TRUE(detector.Detect(id, i == 0));
  }
  script->Open();
  ASSERT_TRUE(done.WaitFor(1));
  int count = -1;
  detector.GetDetectRectsCount(&count);
  ASSERT_EQ(count, 1);
  rect detect, adjusted;
  ASSERT_GE(detector.GetDetectRects(&detect, &adjusted, 1), 0);
  EXPECT_FLOAT_EQ(detect.x, 400.0f);
  EXPECT_NEAR(adjusted.x, 454.0f, 6.0f);  // where the newest queued frame has it
  EXPECT_NEAR(adjusted.y, 300.0f, 6.0f);
  detector.Stop();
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
  EXPECT_FALSE(detector_.Detect(second, true)) << "a skipped detection must say so";
  EXPECT_TRUE(detector_.Detect(AddFrame(), false)) << "a detect frame is still held";
  EXPECT_TRUE(sink_.Contains("previous detect is still processing, skip this detect frame"));
  EXPECT_EQ(Uses(), 3 + 2 + 2);  // the bridge's three, the detect frame's two, the two queued
  EXPECT_EQ(done_.count(), 0);
  detector_.Stop();
  EXPECT_EQ(Uses(), 3);
  EXPECT_FALSE(detector_.Detect(first, true));
}

}  // namespace
