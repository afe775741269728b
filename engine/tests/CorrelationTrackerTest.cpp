#include "ObjectTracker/Imp/CorrelationTracker.h"

#include <cmath>

#include <gtest/gtest.h>

#include "CapturingLogSink.h"
#include "LogHelper/LogMessage.h"
#include "MovingPatch.h"

#include <opencv2/imgproc.hpp>

namespace {

struct Read {
  rect r;
  double confidence = 0.0;
  int id = -2;
};

Read ReadObject(CorrelationTracker& tracker, size_t index) {
  Read read;
  EXPECT_TRUE(tracker.GetTrackingObj(index, read.r, read.confidence, read.id));
  return read;
}

rect Rect(float x, float y, float w, float h) { return rect{x, y, w, h, -1}; }

class CorrelationTrackerTest : public ::testing::Test {
 protected:
  void SetUp() override { LogMessage::AddLogSink(&sink_); }
  void TearDown() override { LogMessage::AddLogSink(nullptr); }
  CapturingLogSink sink_;
};

// Mode 0 works on the gray plane, any other mode on the BGR plane.
class CorrelationTrackerModeTest : public CorrelationTrackerTest,
                                   public ::testing::WithParamInterface<int> {};

// With filter size 5 the filter sees the rect (padded by 1.4) on a 32 x 32 chip, so a single
// frame may jump by about one chip pixel (1.4 px for a 32 px rect); on average it stays on it.
TEST_P(CorrelationTrackerModeTest, FollowsMovingPatchWithinTwoPixels) {
  constexpr int kSize = 32;
  const MovingPatch scene(494, 1760, true, {kSize, kSize});
  CorrelationTracker tracker;
  ASSERT_TRUE(tracker.Init(GetParam(), true));
  cv::Point2f at(600.0f, 200.0f);
  ASSERT_TRUE(tracker.AddTracker(Rect(at.x, at.y, kSize, kSize), 7));
  double error_sum = 0.0;
  constexpr int kFrames = 30;
  for (int frame = 0; frame < kFrames; ++frame) {
    const cv::Mat image = GetParam() == 0 ? scene.Frame(at) : scene.FrameBgr(at);
    ASSERT_TRUE(tracker.UpdateImage(image));
    const Read read = ReadObject(tracker, 0);
    EXPECT_EQ(read.id, 7);
    // Scale estimation may resize the rect, so its centre is what follows the patch.
    const double dx = read.r.x + read.r.width / 2 - (at.x + kSize / 2);
    const double dy = read.r.y + read.r.height / 2 - (at.y + kSize / 2);
    EXPECT_LT(std::hypot(dx, dy), 2.0 + 1.4) << "frame " << frame;
    error_sum += std::hypot(dx, dy);
    at += cv::Point2f(1.5f, 0.5f);
  }
  EXPECT_LT(error_sum / kFrames, 2.0);
}

INSTANTIATE_TEST_SUITE_P(GrayAndBgr, CorrelationTrackerModeTest, ::testing::Values(0, 1));

TEST_F(CorrelationTrackerTest, StartFrameReportsAddedRectThenFilterPosition) {
  const MovingPatch scene(494, 1760, true);
  CorrelationTracker tracker;
  tracker.AddTracker(Rect(10, 100, 100, 80), 3);
  // Before any frame the object reads back as added.
  Read read = ReadObject(tracker, 0);
  EXPECT_FLOAT_EQ(read.r.width, 100.0f);

  tracker.UpdateImage(scene.Frame({10, 100}));
  read = ReadObject(tracker, 0);
  EXPECT_EQ(read.confidence, 100.0);
  EXPECT_FLOAT_EQ(read.r.x, 10.0f);
  EXPECT_FLOAT_EQ(read.r.width, 100.0f);

  tracker.UpdateImage(scene.Frame({14, 100}));
  read = ReadObject(tracker, 0);
  EXPECT_NE(read.confidence, 100.0);
  EXPECT_GT(read.confidence, 0.0);
  EXPECT_NEAR(read.r.x, 14.0f, 2.0);
}

TEST_F(CorrelationTrackerTest, ClampsToImageOnEveryFrame) {
  const MovingPatch scene(494, 1760, true);
  struct Case {
    rect added;
    float left, top, right, bottom;
  };
  const Case cases[] = {
      {Rect(-30, 50, 100, 60), 0, 50, 70, 110},       // left edge
      {Rect(1850, -10, 100, 60), 1850, 0, 1919, 50},  // right and top edges
      {Rect(300, 450, 60, 80), 300, 450, 360, 493},   // bottom edge
  };
  for (const Case& c : cases) {
    CorrelationTracker tracker;
    tracker.AddTracker(c.added, 1);
    tracker.UpdateImage(scene.Frame({400, 200}));
    const Read read = ReadObject(tracker, 0);
    EXPECT_FLOAT_EQ(read.r.x, c.left);
    EXPECT_FLOAT_EQ(read.r.y, c.top);
    EXPECT_FLOAT_EQ(read.r.x + read.r.width, c.right);
    EXPECT_FLOAT_EQ(read.r.y + read.r.height, c.bottom);
  }
}

TEST_F(CorrelationTrackerTest, EmptyRectRestartsOnlyThatObject) {
  const MovingPatch scene(494, 1760, true, {48, 48});
  CorrelationTracker tracker;
  tracker.AddTracker(Rect(100, 300, 50, -20), 1);  // bottom above top: dlib refuses it
  tracker.AddTracker(Rect(600, 200, 48, 48), 2);
  tracker.AddTracker(Rect(900, 100, 40, 0), 3);  // zero height is not empty for dlib
  cv::Point2f at(600, 200);
  for (int frame = 0; frame < 4; ++frame) {
    ASSERT_TRUE(tracker.UpdateImage(scene.Frame(at)));
    const Read refused = ReadObject(tracker, 0);
    EXPECT_EQ(refused.confidence, 100.0);
    EXPECT_FLOAT_EQ(refused.r.x, 100.0f);
    EXPECT_FLOAT_EQ(refused.r.height, -20.0f);
    const Read followed = ReadObject(tracker, 1);
    EXPECT_NEAR(followed.r.x + followed.r.width / 2, at.x + 24, 2.0);
    at.x += 2.0f;
  }
  int start_warnings = 0;
  for (const auto& [line, severity] : sink_.Lines()) {
    if (line.find("exception in tracker[") == std::string::npos) continue;
    EXPECT_EQ(severity, LS_WARNING);
    EXPECT_NE(line.find("[UpdateFrame]"), std::string::npos) << line;
    EXPECT_NE(line.find("exception in tracker[0].start_track(), rect: 100.000000, 300.000000, "
                        "0.000000, 280.000000, restart tracker"),
              std::string::npos)
        << line;
    ++start_warnings;
  }
  EXPECT_EQ(start_warnings, 4);
}

TEST_F(CorrelationTrackerTest, RemoveTakesFirstOfEqualIds) {
  CorrelationTracker tracker;
  tracker.AddTracker(Rect(10, 10, 20, 20), 5);
  tracker.AddTracker(Rect(50, 10, 20, 20), 5);
  tracker.AddTracker(Rect(90, 10, 20, 20), 6);
  EXPECT_TRUE(tracker.RemoveTracker(5));
  EXPECT_TRUE(tracker.RemoveTracker(42));
  ASSERT_EQ(tracker.GetTrackingObjSize(), 2u);
  EXPECT_FLOAT_EQ(ReadObject(tracker, 0).r.x, 50.0f);
  EXPECT_EQ(ReadObject(tracker, 1).id, 6);
  rect r;
  double confidence;
  int id;
  EXPECT_FALSE(tracker.GetTrackingObj(2, r, confidence, id));
}

TEST_F(CorrelationTrackerTest, RefusesImageOfWrongKind) {
  CorrelationTracker tracker;
  tracker.AddTracker(Rect(10, 10, 20, 20), 1);
  EXPECT_FALSE(tracker.UpdateImage(cv::Mat()));
  EXPECT_FALSE(tracker.UpdateImage(cv::Mat(100, 100, CV_8UC3, cv::Scalar::all(0))));
  tracker.Init(1, false);
  EXPECT_FALSE(tracker.UpdateImage(cv::Mat(100, 100, CV_8UC1, cv::Scalar::all(0))));
}


// Spreading the objects over two threads must not change a single result: each object runs on
// its own filter. Noise that drifts gives every object its own texture; one object starts
// empty and restarts on every frame, one runs off the image.
TEST(CorrelationTrackerThreads, TwoThreadsGiveTheResultsOfOne) {
  cv::Mat texture(560, 2000, CV_8UC1);
  cv::theRNG().state = 20;
  cv::randu(texture, 0, 256);
  cv::GaussianBlur(texture, texture, cv::Size(5, 5), 1.5);
  std::vector<rect> starts;
  for (int i = 0; i < 9; ++i) starts.push_back(Rect(40.0f + 190.0f * i, 60.0f + 30.0f * (i % 4), 40, 48));
  starts.push_back(Rect(300, 300, 0, 0));      // empty: restarts
  starts.push_back(Rect(1740, 400, 30, 30));   // drifts off the right edge
  for (const int mode : {0, 1}) {
    CorrelationTracker one, two;
    one.SetThreadCount(1);
    ASSERT_EQ(two.thread_count(), 2);
    for (CorrelationTracker* t : {&one, &two}) {
      ASSERT_TRUE(t->Init(mode, true));
      for (size_t i = 0; i < starts.size(); ++i) ASSERT_TRUE(t->AddTracker(starts[i], static_cast<int>(i)));
    }
    for (int frame = 0; frame < 12; ++frame) {
      const cv::Mat gray = texture(cv::Rect(frame * 3, frame, 1760, 494)).clone();
      cv::Mat image = gray;
      if (mode != 0) cv::cvtColor(gray, image, cv::COLOR_GRAY2BGR);
      ASSERT_TRUE(one.UpdateImage(image));
      ASSERT_TRUE(two.UpdateImage(image));
      ASSERT_EQ(one.GetTrackingObjSize(), two.GetTrackingObjSize());
      for (size_t i = 0; i < one.GetTrackingObjSize(); ++i) {
        const Read a = ReadObject(one, i), b = ReadObject(two, i);
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.r.x, b.r.x) << "mode " << mode << " frame " << frame << " object " << i;
        EXPECT_EQ(a.r.y, b.r.y);
        EXPECT_EQ(a.r.width, b.r.width);
        EXPECT_EQ(a.r.height, b.r.height);
        EXPECT_EQ(a.confidence, b.confidence);
      }
    }
  }
}

}  // namespace
