#include "ObjectTracker/Imp/OpticalFlowTracker.h"

#include <gtest/gtest.h>

#include "MovingPatch.h"

namespace {

using Area = OpticalFlowTracker::SearchArea;

rect Rect(float x, float y, float w, float h) { return rect{x, y, w, h, -1}; }

rect ReadRect(OpticalFlowTracker& tracker, size_t index = 0) {
  rect r;
  double confidence = 0.0;
  int id = -1;
  tracker.GetTrackingObj(index, r, confidence, id);
  EXPECT_EQ(confidence, 100.0);
  return r;
}

TEST(OpticalFlowSearchAreas, SplitAtTheSeamWithShares) {
  struct Case {
    cv::Rect2f r;
    int panorama_width;
    std::vector<Area> expected;
  };
  const Case cases[] = {
      {{-50, 10, 200, 80}, 1760, {{{1710, 10, 50, 80}, 25}, {{0, 10, 150, 80}, 75}}},
      {{1700, 10, 120, 80}, 1760, {{{1700, 10, 60, 80}, 50}, {{0, 10, 60, 80}, 50}}},
      {{300.7f, -4, 90.9f, 60.2f}, 1760, {{{300, 0, 90, 60}, 100}}},
      // Flat frames split too; the second part starts at the left edge.
      {{1900, 10, 40, 40}, 1920, {{{1900, 10, 20, 40}, 50}, {{0, 10, 20, 40}, 50}}},
      // Under one pixel wide: nothing to share out.
      {{100, 10, 0.4f, 40}, 1760, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OpticalFlowTracker::SearchAreas(c.r, c.panorama_width, 100), c.expected)
        << c.r.x << " " << c.r.width;
}

TEST(OpticalFlowMove, HorizontalWrapAndClamp) {
  struct Case {
    float x, width, dx;
    bool is_360;
    float expected;
  };
  const Case cases[] = {
      {10, 100, -40, true, 1730},  {10, 100, -40, false, 0},   {1900, 100, 30, false, 1820},
      {1750, 100, 30, true, 20},   {1700, 100, 30, true, 1730},
  };
  for (const Case& c : cases) {
    OpticalFlowTrackerParameter object;
    object.rect = {c.x, 100, c.width, 100};
    OpticalFlowTracker::MoveObject(object, {c.dx, 0}, c.is_360 ? 1760 : 1920, 1024, c.is_360);
    EXPECT_FLOAT_EQ(object.rect.x, c.expected) << c.x << " + " << c.dx;
  }
}

TEST(OpticalFlowMove, VerticalMoveCutAtEdgeIsCarried) {
  struct Step {
    float dy, y, carry;
  };
  const std::vector<std::vector<Step>> sequences = {
      {{50, 924, 26}, {-30, 920, 0}},
      {{50, 924, 26}, {-10, 924, 16}},
      {{-930, 0, -30}, {10, 0, -20}, {40, 20, 0}},
  };
  for (const auto& sequence : sequences) {
    OpticalFlowTrackerParameter object;
    object.rect = {500, 900, 100, 100};
    for (const Step& step : sequence) {
      OpticalFlowTracker::MoveObject(object, {0, step.dy}, 1760, 1024, true);
      EXPECT_FLOAT_EQ(object.rect.y, step.y);
      EXPECT_FLOAT_EQ(object.vertical_carry, step.carry);
    }
  }
}

TEST(OpticalFlowDominantMotion, LargerConsistentClusterWins) {
  OpticalFlowTrackerParameter object;
  for (int i = 0; i < 10; ++i) object.motions.push_back({5.0f, 0.0f});
  for (int i = 0; i < 4; ++i) object.motions.push_back({0.0f, 4.5f});
  for (int i = 0; i < 6; ++i) object.motions.push_back({0.2f, 0.1f});  // still background
  object.motions.push_back({40.0f, 0.0f});                              // outlier
  for (const cv::Point2f& m : object.motions) object.magnitudes.push_back(std::hypot(m.x, m.y));
  int size_0 = 0, size_1 = 0;
  const cv::Point2f motion = OpticalFlowTracker::DominantMotion(object, size_0, size_1);
  EXPECT_EQ(size_0 + size_1, 14);
  EXPECT_NEAR(motion.x, 5.0f, 1e-4);
  EXPECT_NEAR(motion.y, 0.0f, 1e-4);
}

TEST(OpticalFlowDominantMotion, NoInlierMeansNoMove) {
  const std::vector<std::vector<cv::Point2f>> cases = {
      {{3, 0}, {0.1f, 0}, {0, 0.2f}},  // one moving point
      {{3, 0}, {0, 3}, {-3, 0}},       // equal magnitudes: no spread
      {{0.5f, 0.5f}, {0, 0}},          // nothing moves
  };
  for (const auto& motions : cases) {
    OpticalFlowTrackerParameter object;
    object.motions = motions;
    for (const cv::Point2f& m : motions) object.magnitudes.push_back(std::hypot(m.x, m.y));
    int size_0 = -1, size_1 = -1;
    EXPECT_EQ(OpticalFlowTracker::DominantMotion(object, size_0, size_1), cv::Point2f(0, 0));
    EXPECT_EQ(size_0 + size_1, 0);
  }
}

TEST(OpticalFlowTracker, FirstFrameAndBlankFrames) {
  OpticalFlowTracker tracker;
  tracker.Init(1, true);
  tracker.AddTracker(Rect(100, 100, 80, 80), 4);
  const MovingPatch scene(440, 1760, true);
  EXPECT_TRUE(tracker.UpdateImages(scene.Frame({100, 100}), cv::Mat(), true));
  EXPECT_FLOAT_EQ(ReadRect(tracker).x, 100.0f);

  const cv::Mat blank(440, 1920, CV_8U, cv::Scalar(128));
  EXPECT_FALSE(tracker.UpdateImages(blank, blank, true));
  EXPECT_FLOAT_EQ(ReadRect(tracker).x, 100.0f);
  // Planes of different sizes are refused, not read past their end.
  EXPECT_FALSE(tracker.UpdateImages(blank, blank(cv::Rect(0, 0, 1920, 200)), true));
}

struct PatchRun {
  const char* name;
  bool is_360;
  cv::Point2f start;
  cv::Point2f step;
  int frames;
};

void PrintTo(const PatchRun& run, std::ostream* os) { *os << run.name; }

class OpticalFlowFollowTest : public ::testing::TestWithParam<PatchRun> {};

TEST_P(OpticalFlowFollowTest, FollowsPatchWithinTwoPixels) {
  const PatchRun& run = GetParam();
  const int width = run.is_360 ? 1760 : 1920;
  const MovingPatch scene(440, width, run.is_360);
  OpticalFlowTracker tracker;
  tracker.Init(1, run.is_360);
  tracker.AddTracker(Rect(run.start.x, run.start.y, 80, 80), 9);
  cv::Point2f at = run.start;
  cv::Mat previous;
  for (int frame = 0; frame < run.frames; ++frame) {
    const cv::Mat current = scene.Frame(at);
    ASSERT_TRUE(tracker.UpdateImages(current, previous, run.is_360)) << "frame " << frame;
    const rect r = ReadRect(tracker);
    float expected_x = at.x;
    if (run.is_360) expected_x = std::fmod(std::fmod(at.x, 1760.0f) + 1760.0f, 1760.0f);
    float dx = r.x - expected_x;
    if (run.is_360) dx = std::remainder(dx, 1760.0f);
    EXPECT_NEAR(dx, 0.0f, 2.0f) << "frame " << frame << " x " << r.x;
    EXPECT_NEAR(r.y, at.y, 2.0f) << "frame " << frame;
    EXPECT_FLOAT_EQ(r.width, 80.0f);
    previous = current;
    at += run.step;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Motions, OpticalFlowFollowTest,
    ::testing::Values(PatchRun{"flat", false, {400, 150}, {4, 2}, 20},
                      PatchRun{"rightward_over_seam", true, {1690, 180}, {6, -1}, 30},
                      PatchRun{"leftward_over_seam", true, {40, 100}, {-5, 1.5f}, 30}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
