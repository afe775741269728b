#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "ObjectDetector/Decoding/ChangeWindows.h"
#include "ObjectDetector/Decoding/NetworkOutputs.h"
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

TEST(Tiling, BoxesAtTheInputScaleMeetTheEdgeAtTheirLastInputColumn) {
  // A 256-px tile letterboxed into a 128-px input: two tile pixels per input pixel, and a box
  // clipped to the input's last column (127) touches the tile's right edge.
  const TileArea inner{128, 128, 256, 256};
  struct Case {
    Bbox box;
    bool dropped;
  };
  const Case cases[] = {
      {{107, 40, 127, 60, 0, 0.9f}, true},    // right edge, 40 tile pixels wide
      {{40, 107, 60, 127, 0, 0.9f}, true},    // bottom edge
      {{97, 40, 127, 60, 0, 0.9f}, true},     // 60 tile pixels: still fits the 64 overlap
      {{87, 40, 127, 60, 0, 0.9f}, false},    // 80 tile pixels: too large for the overlap
      {{100, 40, 126.5f, 60, 0, 0.9f}, false},  // short of the last column
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CutByInnerTileEdge(c.box, inner, 600, 600, 64.0f, 2.0f), c.dropped) << c.box.x1 << ", " << c.box.y1;
  }
}

TEST(ChangeWindows, BlocksChangeWhenTheirMeanDifferenceExceedsTheLevelInSomeChannel) {
  cv::Mat before(40, 40, CV_8UC3, cv::Scalar(100, 100, 100));  // blocks of 16: 3 x 3, the last partial
  cv::Mat after = before.clone();
  after(cv::Rect(0, 0, 16, 16)).setTo(cv::Scalar(107, 100, 100));   // mean 7 in blue: changed
  after(cv::Rect(16, 0, 16, 16)).setTo(cv::Scalar(100, 106, 100));  // mean 6: not
  after(cv::Rect(0, 16, 8, 16)).setTo(cv::Scalar(100, 100, 112));   // half the block by 12: mean 6
  after(cv::Rect(32, 32, 8, 8)).setTo(cv::Scalar(110, 100, 100));   // the partial corner block, whole
  cv::Mat changed;
  ChangedBlocks(after, before, 16, 6.0, changed);
  ASSERT_EQ(changed.size(), cv::Size(3, 3));
  const cv::Mat expected = (cv::Mat_<uchar>(3, 3) << 1, 0, 0, 0, 0, 0, 0, 0, 1);
  EXPECT_EQ(cv::countNonZero(changed != expected), 0);

  // A box touches a change when it covers a changed block's pixels, not when it only abuts it.
  EXPECT_TRUE(TouchesChange({10, 10, 20, 20, 0, 1}, changed, 16));
  EXPECT_FALSE(TouchesChange({16, 0, 30, 15, 0, 1}, changed, 16));
  EXPECT_TRUE(TouchesChange({15.5f, 0, 30, 15, 0, 1}, changed, 16));
  EXPECT_FALSE(TouchesChange({20, 20, 31, 31, 0, 1}, changed, 16));
  EXPECT_TRUE(TouchesChange({20, 20, 33, 33, 0, 1}, changed, 16));
}

// Every box of up to the largest size that covers part of a change lies whole in some window,
// over random changes in a picture of several tile widths, and the windows lie in the picture.
TEST(ChangeWindows, EveryBoxTouchingAChangeLiesWholeInAWindow) {
  constexpr int kWidth = 700, kHeight = 300, kTile = 192, kLargest = 64, kBlock = 16;
  std::mt19937 rng(48);
  for (int scene = 0; scene < 20; ++scene) {
    cv::Mat changed = cv::Mat::zeros((kHeight + kBlock - 1) / kBlock, (kWidth + kBlock - 1) / kBlock, CV_8UC1);
    const int blobs = 1 + static_cast<int>(rng() % 4);
    for (int b = 0; b < blobs; ++b) {
      const cv::Rect blob(static_cast<int>(rng() % changed.cols), static_cast<int>(rng() % changed.rows),
                          1 + static_cast<int>(rng() % 8), 1 + static_cast<int>(rng() % 8));
      changed(blob & cv::Rect(0, 0, changed.cols, changed.rows)).setTo(1);
    }
    const std::vector<TileArea> windows = WindowsOverChange(changed, kBlock, kWidth, kHeight, kTile, kLargest);
    for (const TileArea& w : windows) {
      ASSERT_EQ(w.width, kTile);
      ASSERT_EQ(w.height, kTile);
      ASSERT_TRUE(w.x >= 0 && w.y >= 0 && w.x + kTile <= kWidth && w.y + kTile <= kHeight);
    }
    for (const int side_x : {1, 23, 64}) {
      for (const int side_y : {1, 40, 64}) {
        for (int y = 0; y + side_y <= kHeight; y += 3) {
          for (int x = 0; x + side_x <= kWidth; x += 3) {
            const Bbox box{static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + side_x),
                           static_cast<float>(y + side_y), 0, 1};
            if (!TouchesChange(box, changed, kBlock)) continue;
            bool held = false;
            for (const TileArea& w : windows)
              held = held || (x >= w.x && y >= w.y && x + side_x <= w.x + kTile && y + side_y <= w.y + kTile);
            ASSERT_TRUE(held) << "scene " << scene << ": a " << side_x << " x " << side_y << " box at " << x << ", " << y;
          }
        }
      }
    }
  }
}

TEST(ChangeWindows, ASmallChangeTakesOneWindowWhereTheFixedTilesTakeFour) {
  const std::vector<int> rows = TileOrigins(440, 192, 128), columns = TileOrigins(1920, 192, 128);
  cv::Mat changed = cv::Mat::zeros(28, 120, CV_8UC1);
  EXPECT_TRUE(WindowsOverChange(changed, 16, 1920, 440, 192, 64).empty());
  EXPECT_TRUE(TilesOverChange(changed, 16, rows, columns, 192).empty());
  changed(cv::Rect(10, 10, 3, 3)).setTo(1);  // 48 px around (160, 160), where four tiles overlap
  EXPECT_EQ(TilesOverChange(changed, 16, rows, columns, 192).size(), 4u);
  EXPECT_EQ(WindowsOverChange(changed, 16, 1920, 440, 192, 64).size(), 1u);
}

TEST(OutputShapes, PicksTheOnlyOutputOfAShape) {
  const std::vector<std::vector<int>> shapes{{1, 100, 4}, {1, 100, 10}, {100, 2}, {1, 3, 100, 2}, {}};
  EXPECT_EQ(FindOutputByShape(shapes, 100, 4), 0);
  EXPECT_EQ(FindOutputByShape(shapes, 100, 2), 2);
  EXPECT_EQ(FindOutputByShape(shapes, 100, 16), -1);
  const std::vector<std::vector<int>> twice{{1, 100, 4}, {100, 4}};
  EXPECT_EQ(FindOutputByShape(twice, 100, 4), -1);  // ambiguous
}

TEST(NetworkOutputs, OnlyOutputsReadableInPlaceCanBePicked) {
  const int sizes[] = {1, 100, 4};
  const std::vector<cv::Mat> outputs{
      cv::Mat(3, sizes, CV_8U, cv::Scalar(0)),  // right shape, not float
      cv::Mat(3, sizes, CV_32F, cv::Scalar(0)),
      cv::Mat(100, 8, CV_32F, cv::Scalar(0)).colRange(0, 2),  // 100 x 2, a view with gaps
      cv::Mat(100, 2, CV_32F, cv::Scalar(0)),
  };
  // Were the unreadable ones counted, both shapes would be ambiguous (-1).
  const std::vector<std::vector<int>> shapes = ReadableShapes(outputs);
  EXPECT_EQ(FindOutputByShape(shapes, 100, 4), 1);
  EXPECT_EQ(FindOutputByShape(shapes, 100, 2), 3);
  EXPECT_EQ(DescribeShapes(outputs), "(1, 100, 4) (1, 100, 4) (100, 2) (100, 2)");
  EXPECT_EQ(DescribeShapes({}), "");
}

}  // namespace
