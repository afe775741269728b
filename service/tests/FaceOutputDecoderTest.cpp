#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "FaceOutputDecoder.h"

namespace {

using Bbox = FaceOutputDecoder::Bbox;
constexpr int kPriors = 151200;
constexpr float kSide = 1920.0f;

// Model outputs with no face, and a helper that places one at a prior.
class Answer {
 public:
  explicit Answer(const std::vector<float>& priors)
      : priors_(priors), offsets_(kPriors * 4, 0.0f), scores_(kPriors * 2, 0.0f) {}

  // Encodes the input-pixel box (x1, y1)-(x2, y2) at prior k with the given face score.
  void Face(int k, float x1, float y1, float x2, float y2, float score) {
    const float* p = &priors_[static_cast<size_t>(k) * 4];
    float* o = &offsets_[static_cast<size_t>(k) * 4];
    o[0] = ((x1 + x2) / 2.0f / kSide - p[0]) / (0.1f * p[2]);
    o[1] = ((y1 + y2) / 2.0f / kSide - p[1]) / (0.1f * p[3]);
    o[2] = std::log((x2 - x1) / kSide / p[2]) / 0.2f;
    o[3] = std::log((y2 - y1) / kSide / p[3]) / 0.2f;
    scores_[static_cast<size_t>(k) * 2 + 1] = score;
  }
  void Score(int k, float score) { scores_[static_cast<size_t>(k) * 2 + 1] = score; }

  FaceOutputDecoder::Input For(double width, double height, bool is_360 = false) const {
    return {offsets_, scores_, kPriors, width, height, is_360};
  }

 private:
  const std::vector<float>& priors_;
  std::vector<float> offsets_;
  std::vector<float> scores_;
};

class FaceOutputDecoderTest : public ::testing::Test {
 protected:
  std::vector<DetectorRect> Decode(const Answer& answer, double w, double h, bool is_360 = false) {
    std::vector<DetectorRect> faces;
    EXPECT_TRUE(decoder.Decode(answer.For(w, h, is_360), faces));
    return faces;
  }

  FaceOutputDecoder decoder;
  Answer answer{decoder.priors()};
};

void ExpectRect(const DetectorRect& r, double x, double y, double w, double h, double tolerance = 0.05) {
  EXPECT_NEAR(r.x, x, tolerance);
  EXPECT_NEAR(r.y, y, tolerance);
  EXPECT_NEAR(r.width, w, tolerance);
  EXPECT_NEAR(r.height, h, tolerance);
}

}  // namespace

TEST(FaceOutputDecoderPriors, LevelsRowsColumnsAndSizesInOrder) {
  const std::vector<float> p = FaceOutputDecoder::makePriorBoxes(1920, 1920);
  ASSERT_EQ(p.size(), static_cast<size_t>(kPriors) * 4);
  const auto prior = [&](int k) { return std::vector<float>(p.begin() + k * 4, p.begin() + k * 4 + 4); };
  EXPECT_EQ(prior(0), (std::vector<float>{4 / kSide, 4 / kSide, 16 / kSide, 16 / kSide}));
  EXPECT_EQ(prior(1), (std::vector<float>{4 / kSide, 4 / kSide, 32 / kSide, 32 / kSide}));
  EXPECT_FLOAT_EQ(prior(2)[0], 12 / kSide);  // next column
  EXPECT_FLOAT_EQ(prior(480)[1], 12 / kSide);  // next row
  EXPECT_FLOAT_EQ(prior(115200)[2], 64 / kSide);  // level of step 16
  EXPECT_FLOAT_EQ(prior(115200)[0], 8 / kSide);
  EXPECT_FLOAT_EQ(prior(kPriors - 1)[0], 1904 / kSide);
  EXPECT_FLOAT_EQ(prior(kPriors - 1)[2], 512 / kSide);
  // Feature maps drop the remainder: 100 / 32 gives 3 columns.
  EXPECT_EQ(FaceOutputDecoder::makePriorBoxes(100, 100).size(), static_cast<size_t>(2 * (144 + 36 + 9)) * 4);
}

TEST(FaceOutputDecoderSort, AscendingAndStableForEqualScores) {
  const std::vector<float> scores{0.7f, 0.2f, 0.7f, 0.1f, 0.2f};
  EXPECT_EQ(FaceOutputDecoder::sortIndicesByScore(scores), (std::vector<int>{3, 1, 4, 0, 2}));
}

TEST(FaceOutputDecoderSuppression, OverlapLimitIsStrictAndTiesGoToTheLaterBox) {
  // Intersection with the "+1": (9 - 5 + 1) x 10 = 50; the stored areas decide the ratio.
  const Bbox a{0, 0, 9, 9, 150, 0.9f};
  const Bbox at_limit{5, 0, 14, 9, 150, 0.8f};    // 50 / 250 = 0.2: kept
  const Bbox over_limit{5, 0, 14, 9, 149, 0.8f};  // 50 / 249: suppressed
  EXPECT_EQ(FaceOutputDecoder::nonMaximumSuppression(std::vector{at_limit, a}).size(), 2u);
  const auto suppressed = FaceOutputDecoder::nonMaximumSuppression(std::vector{over_limit, a});
  ASSERT_EQ(suppressed.size(), 1u);
  EXPECT_EQ(suppressed[0].score, 0.9f);

  const Bbox first{0, 0, 40, 40, 1600, 0.9f};
  const Bbox later{1, 0, 41, 40, 1600, 0.9f};
  const auto tie = FaceOutputDecoder::nonMaximumSuppression(std::vector{first, later});
  ASSERT_EQ(tie.size(), 1u);
  EXPECT_EQ(tie[0].x1, 1.0f);

  const Bbox apart{100, 100, 140, 140, 1600, 0.95f};
  const auto ordered = FaceOutputDecoder::nonMaximumSuppression(std::vector{first, apart});
  ASSERT_EQ(ordered.size(), 2u);
  EXPECT_EQ(ordered[0].score, 0.95f);
  EXPECT_TRUE(FaceOutputDecoder::nonMaximumSuppression({}).empty());
}

TEST_F(FaceOutputDecoderTest, ScoreMustBeStrictlyAboveTheThreshold) {
  EXPECT_TRUE(Decode(answer, 1920, 1080).empty());
  answer.Face(129479, 860, 860, 1060, 1060, 0.6f);
  EXPECT_TRUE(Decode(answer, 1920, 1080).empty());
  answer.Score(129479, std::nextafter(0.6f, 1.0f));
  EXPECT_EQ(Decode(answer, 1920, 1080).size(), 1u);
}

TEST_F(FaceOutputDecoderTest, AreaLimitAppliesInSourcePixels) {
  // A 16-px prior box in the input: about 24.2 square source pixels at width 590, 25.8 at 610.
  answer.Score(2 * (100 * 240 + 100), 0.9f);
  EXPECT_TRUE(Decode(answer, 590, 400).empty());
  EXPECT_EQ(Decode(answer, 610, 400).size(), 1u);
}

TEST_F(FaceOutputDecoderTest, ZeroOffsetsDecodeToThePriorBoxInTheLetterboxedFrame) {
  // Prior of level 2, row 30, column 30, size 256: centre (976, 976) in the input.
  const int k = 115200 + 28800 + (30 * 60 + 30) * 2;
  answer.Score(k, 0.9f);
  const auto faces = Decode(answer, 1920, 960);
  ASSERT_EQ(faces.size(), 1u);
  // 480 rows of band above the frame.
  ExpectRect(faces[0], 848, 848 - 480, 256, 256);
}

TEST_F(FaceOutputDecoderTest, ClampsToTheSquareFrameOnBothAxesAndDropsWhatFallsOutside) {
  answer.Face(0, -30, -20, 50, 60, 0.9f);          // past the left and top edges
  answer.Face(200, 1850, 1880, 1990, 1990, 0.8f);   // past the right and bottom of the square
  answer.Face(400, 1950, 100, 2000, 150, 0.7f);     // wholly right of it: a line, area 0
  const auto faces = Decode(answer, 1920, 960);
  ASSERT_EQ(faces.size(), 2u);
  ExpectRect(faces[0], 0, 0 - 480, 50, 60, 0.1);
  // The bottom limit is the width less one, not the frame height: the band is not clipped.
  ExpectRect(faces[1], 1850, 1880 - 480, 69, 39, 0.1);
}

TEST_F(FaceOutputDecoderTest, BestFaceFirstAndOverlapsSuppressed) {
  answer.Face(1000, 100, 100, 200, 200, 0.7f);
  answer.Face(1002, 105, 100, 205, 200, 0.9f);  // overlaps the first
  answer.Face(5000, 600, 600, 700, 700, 0.8f);
  const auto faces = Decode(answer, 1920, 1920);
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_NEAR(faces[0].x, 105 / (1920.0 / 1024), 0.1);  // height-limited: d = 1920 / 1024
  EXPECT_NEAR(faces[1].x, 600 / (1920.0 / 1024), 0.1);
}

TEST_F(FaceOutputDecoderTest, ConvertsToTheEngineWorkingFrame) {
  // A 100 x 100 source-pixel box at (1000, 1000) of the letterboxed square, for several sources.
  struct Case {
    double w, h;
    bool is_360;
    double x, y, size;
  };
  const Case cases[] = {
      // Width-limited: d = W / 1920, times 12/11 for a 360-degree source.
      {3840, 1920, false, 500, (1000 - 960) / 2.0, 50},
      {3840, 1920, true, 500 / (12.0 / 11.0), (1000 - 960) / (2 * 12.0 / 11.0), 100 / (2 * 12.0 / 11.0)},
      {4992, 1248, true, 1000 / (4992 / 1760.0), (1000 - 1872) / (4992 / 1760.0), 100 / (4992 / 1760.0)},
      // Height-limited and small sources: the engine's scale, not W / 1920.
      {1920, 1080, false, 1000 / 1.0546875, (1000 - 420) / 1.0546875, 100 / 1.0546875},
      {1280, 720, false, 1000, 1000 - 280, 100},
      // Portrait: the band lies beside the frame.
      {960, 1280, false, (1000 - 160) / 1.25, 1000 / 1.25, 100 / 1.25},
  };
  for (const Case& c : cases) {
    const double side = std::max(c.w, c.h);
    const float s = static_cast<float>(side / 1920.0);
    Answer one(decoder.priors());
    // The size-32 prior of the level-0 cell under the box centre keeps the offsets small.
    const float centre = 1050 / s;
    const int k = (static_cast<int>(centre / 8) * 240 + static_cast<int>(centre / 8)) * 2 + 1;
    one.Face(k, 1000 / s, 1000 / s, 1100 / s, 1100 / s, 0.9f);
    std::vector<DetectorRect> faces;
    ASSERT_TRUE(decoder.Decode(one.For(c.w, c.h, c.is_360), faces));
    ASSERT_EQ(faces.size(), 1u) << c.w << " x " << c.h;
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << (c.is_360 ? " 360" : ""));
    ExpectRect(faces[0], c.x, c.y, c.size, c.size, 0.1);
  }
}

TEST_F(FaceOutputDecoderTest, RefusesArraysThatDoNotHoldThePriorTable) {
  std::vector<DetectorRect> faces{{1, 2, 3, 4}};
  FaceOutputDecoder::Input input = answer.For(1920, 1080);
  input.prior_count = 100;
  EXPECT_FALSE(decoder.Decode(input, faces));
  EXPECT_TRUE(faces.empty());
  input = answer.For(1920, 1080);
  input.scores = input.scores.first(1000);
  EXPECT_FALSE(decoder.Decode(input, faces));
  EXPECT_FALSE(decoder.Decode(answer.For(0, 1080), faces));
}

TEST(FaceOutputDecoderTiles, DropsCutCopiesAndGivesWorkingPixels) {
  FaceOutputDecoder decoder;
  decoder.BeginTiles(400, 200);
  // Tile at (128, 0), 192 px, 256-px input (0.75 tile px per input px).
  const std::vector<Bbox> tile{
      {0, 50, 40, 90, 0, 0.9f},      // touches the tile's inner left edge, fits the overlap: dropped
      {100, 100, 140, 140, 0, 0.8f},  // inside
  };
  decoder.AddTileCandidates(tile, 128, 0, 192, 192, 0.75f, 64);
  // Tile at (0, 0): the image's own left edge is no inner edge.
  decoder.AddTileCandidates(std::vector<Bbox>{{0, 0, 20, 20, 0, 0.7f}}, 0, 0, 192, 192, 0.75f, 64);
  std::vector<DetectorRect> faces;
  decoder.FinishTiles(faces);
  ASSERT_EQ(faces.size(), 2u);
  ExpectRect(faces[0], 128 + 75, 75, 30, 30, 1e-3);
  ExpectRect(faces[1], 0, 0, 15, 15, 1e-3);
}
