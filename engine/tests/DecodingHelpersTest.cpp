#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ObjectDetector/Decoding/OutputShapes.h"
#include "ObjectDetector/Decoding/ScoreSoftmax.h"
#include "ObjectDetector/Decoding/Tiling.h"
#include "ObjectDetector/Decoding/WorkingFrame.h"

namespace {

using namespace ketrel::decoding;

TEST(ScoreSoftmax, TellsProbabilitiesFromRawPairs) {
  EXPECT_TRUE(ArePairProbabilities(std::vector<float>{0.3f, 0.7f, 1.0f, 0.0f}));
  EXPECT_TRUE(ArePairProbabilities({}));
  EXPECT_FALSE(ArePairProbabilities(std::vector<float>{0.4f, 0.4f}));   // sum 0.8
  EXPECT_FALSE(ArePairProbabilities(std::vector<float>{1.2f, -0.2f}));  // sums to 1, out of range
  EXPECT_FALSE(ArePairProbabilities(std::vector<float>{0.0f, -10.0f}));
  EXPECT_FALSE(ArePairProbabilities(std::vector<float>{0.5f}));  // no whole pair
  EXPECT_FALSE(ArePairProbabilities(std::vector<float>{NAN, 0.5f}));
}

TEST(ScoreSoftmax, PairsBecomeProbabilitiesWithoutOverflow) {
  const std::vector<float> raw{0.0f, 0.0f, 0.0f, std::log(4.0f), 1000.0f, 0.0f, -1000.0f, 1000.0f};
  std::vector<float> p;
  SoftmaxPairs(raw, p);
  const std::vector<float> expected{0.5f, 0.5f, 0.2f, 0.8f, 1.0f, 0.0f, 0.0f, 1.0f};
  ASSERT_EQ(p.size(), expected.size());
  for (size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(p[i], expected[i], 1e-6f) << i;
}

TEST(WorkingFrame, DivisorFollowsTheEngineWorkingScale) {
  struct Case {
    double w, h;
    bool is_360;
    double divisor;
  };
  const Case cases[] = {
      {3840, 1920, false, 2.0},
      {3840, 1920, true, 2.0 * 12.0 / 11.0},
      {4992, 1248, true, 4992 / 1920.0 * 12.0 / 11.0},
      {1920, 440, true, 12.0 / 11.0},  // past the 360-degree width limit only
      {1920, 1080, false, 1080 / 1024.0},  // height-limited
      {960, 1920, false, 1920 / 1024.0},
      {1280, 720, false, 1.0},
      {1760, 440, true, 1.0},
      {0, 720, false, 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(WorkingDivisor(c.w, c.h, c.is_360), c.divisor, 1e-12) << c.w << " x " << c.h << " " << c.is_360;
  }
}

TEST(Tiling, OriginsCoverTheSideWithTheLastTileFlush) {
  EXPECT_EQ(TileOrigins(448, 192, 128), (std::vector<int>{0, 128, 256}));
  EXPECT_EQ(TileOrigins(450, 192, 128), (std::vector<int>{0, 128, 256, 258}));
  EXPECT_EQ(TileOrigins(192, 192, 128), (std::vector<int>{0}));
  EXPECT_EQ(TileOrigins(100, 192, 128), (std::vector<int>{0}));
}

TEST(Tiling, OnlySmallFacesCutByAnInnerEdgeAreDropped) {
  const TileArea inner{128, 128, 192, 192};  // inside a 600 x 600 image on every side
  const TileArea corner{0, 0, 192, 192};
  struct Case {
    Bbox box;
    TileArea tile;
    bool dropped;
  };
  const Case cases[] = {
      {{0, 50, 30, 80, 0, 0.9f}, inner, true},       // left edge
      {{50, 0, 80, 30, 0, 0.9f}, inner, true},       // top edge
      {{170, 50, 191, 80, 0, 0.9f}, inner, true},    // right edge
      {{50, 170, 80, 191, 0, 0.9f}, inner, true},    // bottom edge
      {{0, 50, 30, 80, 0, 0.9f}, corner, false},     // the image's own edge
      {{0, 20, 100, 120, 0, 0.9f}, inner, false},    // too large for the overlap
      {{40, 40, 90, 90, 0, 0.9f}, inner, false},     // inside
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CutByInnerTileEdge(c.box, c.tile, 600, 600, 64.0f), c.dropped) << c.box.x1 << ", " << c.box.y1;
  }
}

TEST(OutputShapes, PicksTheOnlyOutputOfAShape) {
  const std::vector<std::vector<int>> shapes{{1, 100, 4}, {1, 100, 10}, {100, 2}, {1, 3, 100, 2}, {}};
  EXPECT_EQ(FindOutputByShape(shapes, 100, 4), 0);
  EXPECT_EQ(FindOutputByShape(shapes, 100, 2), 2);
  EXPECT_EQ(FindOutputByShape(shapes, 100, 16), -1);
  const std::vector<std::vector<int>> twice{{1, 100, 4}, {100, 4}};
  EXPECT_EQ(FindOutputByShape(twice, 100, 4), -1);  // ambiguous
}

}  // namespace
