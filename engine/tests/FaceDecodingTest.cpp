#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "ObjectDetector/Decoding/BlazeFaceDecoding.h"
#include "ObjectDetector/Decoding/BoxFilter.h"
#include "ObjectDetector/Decoding/PriorBoxDecoding.h"

namespace {

using namespace ketrel::decoding;

Bbox Box(float x1, float y1, float x2, float y2, float score, float area = -1.0f) {
  return Bbox{x1, y1, x2, y2, area < 0 ? (x2 - x1) * (y2 - y1) : area, score};
}

TEST(PriorBoxes, OrderAndCountFollowLevelRowColumnSize) {
  const std::vector<float> priors = gen_PriorBox(640, 640);
  ASSERT_EQ(priors.size(), 16800u * 4);
  EXPECT_EQ(PriorBoxCount(640, 640), 16800);
  const std::vector<float> first{priors.begin(), priors.begin() + 8};
  EXPECT_EQ(first, (std::vector<float>{4 / 640.f, 4 / 640.f, 16 / 640.f, 16 / 640.f,  //
                                       4 / 640.f, 4 / 640.f, 32 / 640.f, 32 / 640.f}));
  // Second row of the first level starts after 80 columns of two sizes.
  EXPECT_FLOAT_EQ(priors[160 * 4 + 1], 12 / 640.f);
  // The step-16 level starts after 2 x 80 x 80 priors.
  EXPECT_FLOAT_EQ(priors[12800 * 4 + 0], 8 / 640.f);
  EXPECT_FLOAT_EQ(priors[12800 * 4 + 2], 64 / 640.f);
  // A non-square input normalises x by W and y by H, and floors partial cells.
  EXPECT_EQ(PriorBoxCount(100, 60), 2 * (12 * 7 + 6 * 3 + 3 * 1));
  const std::vector<float> wide = gen_PriorBox(100, 60);
  EXPECT_FLOAT_EQ(wide[0], 4 / 100.f);
  EXPECT_FLOAT_EQ(wide[1], 4 / 60.f);
  EXPECT_TRUE(gen_PriorBox(0, 60).empty());
}

TEST(PriorBoxes, DecodesDeltasAgainstPriorsAndDropsScoresAtTheThreshold) {
  const int W = 640, H = 640;
  const std::vector<float> priors = gen_PriorBox(W, H);
  const size_t n = priors.size() / 4;
  std::vector<float> scores(n * 2, 0.0f), deltas(n * 4, 0.0f);
  scores[0 * 2 + 1] = 0.9f;   // zero deltas: the prior box itself
  scores[5 * 2 + 1] = 0.6f;   // exactly the threshold: dropped
  scores[7 * 2 + 1] = 0.61f;  // background score is not read
  scores[7 * 2 + 0] = 0.99f;
  // The second prior of row 12, column 18 of the first level: centre (148, 100), size 32.
  const size_t moved = (12 * 80 + 18) * 2 + 1;
  scores[moved * 2 + 1] = 0.8f;
  deltas[moved * 4 + 0] = 0.625f;                  // 148 + 0.625 x 0.1 x 32 = 150
  deltas[moved * 4 + 2] = std::log(3.125f) / 0.2f;  // 32 x 3.125 = 100 wide

  std::vector<Bbox> candidates;
  DecodePriorBoxes(scores, deltas, priors, W, H, 0.6f, candidates);
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_NEAR(candidates[0].x1, -4.0f, 1e-4);
  EXPECT_NEAR(candidates[0].x2, 12.0f, 1e-4);
  EXPECT_FLOAT_EQ(candidates[1].score, 0.61f);
  EXPECT_NEAR(candidates[2].x1, 100.0f, 1e-3);
  EXPECT_NEAR(candidates[2].x2, 200.0f, 1e-3);
  EXPECT_NEAR(candidates[2].y1, 84.0f, 1e-3);
  EXPECT_NEAR(candidates[2].y2, 116.0f, 1e-3);
}

TEST(BoxFilter, KeepsClippedBoxesStrictlyAboveTheAreaInAscendingScore) {
  const std::vector<Bbox> candidates{
      Box(-10, -10, 5, 5, 0.9f),     // clipped to (0,0)-(5,5): area 25, dropped
      Box(10, 10, 15.01f, 15, 0.7f),  // area 25.05, kept
      Box(600, 600, 700, 700, 0.8f),  // clipped to 639, area 39 x 39
  };
  const std::vector<Bbox> kept = KeepCandidates(candidates, 640, 640, 25.0f);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_FLOAT_EQ(kept[0].score, 0.7f);
  EXPECT_FLOAT_EQ(kept[1].x2, 639.0f);
  EXPECT_FLOAT_EQ(kept[1].area, 39.0f * 39.0f);
  EXPECT_FLOAT_EQ(clip(-1.0f, 0.0f, 9.0f), 0.0f);
  EXPECT_FLOAT_EQ(clip(12.0f, 0.0f, 9.0f), 9.0f);
}

TEST(BoxFilter, SuppressionKeepsOverlapsAtTheLimitAndRanksTiesByLaterEntry) {
  // Identical corners give I = 10 x 10 = 100 with the +1; the recorded areas set the ratio.
  struct Case {
    float area_b;
    size_t survivors;
  };
  for (const Case c : {Case{350.0f, 2}, Case{349.0f, 1}}) {
    const std::vector<Bbox> boxes{Box(0, 0, 9, 9, 0.9f, 250.0f), Box(0, 0, 9, 9, 0.8f, c.area_b)};
    EXPECT_EQ(nms(boxes, 0.2f).size(), c.survivors) << "area_b " << c.area_b;
  }
  // Equal scores: the later entry ranks first and suppresses the earlier one.
  const std::vector<Bbox> ties{Box(0, 0, 20, 20, 0.7f), Box(2, 2, 22, 22, 0.7f), Box(100, 100, 120, 120, 0.95f)};
  const std::vector<Bbox> chosen = nms(ties, 0.2f);
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_FLOAT_EQ(chosen[0].score, 0.95f);
  EXPECT_FLOAT_EQ(chosen[1].x1, 2.0f);
  // A sliver whose areas leave no positive denominator counts as a full overlap.
  const std::vector<Bbox> sliver{Box(5, 0, 5, 30, 0.9f), Box(5, 0, 5, 30, 0.8f)};
  EXPECT_EQ(nms(sliver, 0.2f).size(), 1u);
}

TEST(BlazeFace, AnchorsSitOnTwoGridsInRowColumnAnchorOrder) {
  const std::vector<float> fine = BlazeFaceAnchors(kBlazeFaceLevels[0]);
  const std::vector<float> coarse = BlazeFaceAnchors(kBlazeFaceLevels[1]);
  ASSERT_EQ(fine.size(), 512u * 2);
  ASSERT_EQ(coarse.size(), 384u * 2);
  EXPECT_EQ((std::vector<float>{fine.begin(), fine.begin() + 6}),
            (std::vector<float>{1 / 32.f, 1 / 32.f, 1 / 32.f, 1 / 32.f, 3 / 32.f, 1 / 32.f}));
  EXPECT_FLOAT_EQ(fine[32 * 2 + 1], 3 / 32.f);  // second row
  EXPECT_FLOAT_EQ(coarse[5 * 2], 1 / 16.f);     // six anchors share the first cell
  EXPECT_FLOAT_EQ(coarse[6 * 2], 3 / 16.f);
}

TEST(BlazeFace, DecodesRawScoresThroughTheLogisticAndBoxesAroundAnchors) {
  const std::vector<float> anchors = BlazeFaceAnchors(kBlazeFaceLevels[1]);
  const size_t n = anchors.size() / 2;
  std::vector<float> raw(n, -20.0f), boxes(n * kBlazeFaceValuesPerBox, 0.0f);
  const float at_threshold = BlazeFaceScore(0.4054651f);
  raw[3] = 0.4054651f;  // exactly the threshold below: dropped
  raw[10] = 2.0f;       // anchor 10: second cell of the first row, centre (48, 16) on 256
  boxes[10 * 16 + 0] = 3.0f;
  boxes[10 * 16 + 1] = -2.0f;
  boxes[10 * 16 + 2] = 40.0f;
  boxes[10 * 16 + 3] = 50.0f;
  boxes[10 * 16 + 4] = 1000.0f;  // key points are not read
  std::vector<Bbox> candidates;
  DecodeBlazeFace(raw, boxes, anchors, 256, 256, at_threshold, candidates);
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_FLOAT_EQ(candidates[0].score, BlazeFaceScore(2.0f));
  EXPECT_FLOAT_EQ(candidates[0].x1, 48 + 3 - 20);
  EXPECT_FLOAT_EQ(candidates[0].y1, 16 - 2 - 25);
  EXPECT_FLOAT_EQ(candidates[0].x2, 48 + 3 + 20);
  EXPECT_FLOAT_EQ(candidates[0].y2, 16 - 2 + 25);
  EXPECT_FLOAT_EQ(BlazeFaceScore(0.0f), 0.5f);
  EXPECT_FLOAT_EQ(BlazeFaceScore(1e9f), BlazeFaceScore(100.0f));
  // Too short a tensor decodes nothing rather than reading past its end.
  candidates.clear();
  DecodeBlazeFace(std::span(raw).first(10), boxes, anchors, 256, 256, 0.1f, candidates);
  EXPECT_TRUE(candidates.empty());
}

// One decoded box of width 40 whose key points are a face's, turned by `tilt` degrees around
// the eye midpoint (positive: the mouth swings to the right), with the mouth `eye_mouth` box
// widths below the eyes and the eyes `eye_gap` box widths apart.
std::array<float, kBlazeFaceValuesPerBox> FaceBox(float tilt, float eye_mouth = 0.44f, float eye_gap = 0.42f,
                                                   float width = 40.0f) {
  const float a = tilt * std::numbers::pi_v<float> / 180.0f;
  const float ex = 5.0f, ey = -8.0f;  // eye midpoint, off the anchor like a real box
  auto at = [&](float across, float down, float* out) {
    out[0] = ex + (across * std::cos(a) + down * std::sin(a)) * width;
    out[1] = ey + (-across * std::sin(a) + down * std::cos(a)) * width;
  };
  std::array<float, kBlazeFaceValuesPerBox> b{};
  b[0] = 2.0f;
  b[1] = -1.0f;
  b[2] = width;
  b[3] = width;
  at(-eye_gap / 2, 0.0f, &b[4]);
  at(eye_gap / 2, 0.0f, &b[6]);
  at(0.0f, eye_mouth * 0.55f, &b[8]);
  at(0.0f, eye_mouth, &b[10]);
  at(-0.5f, 0.1f, &b[12]);
  at(0.5f, 0.1f, &b[14]);
  return b;
}

TEST(BlazeFace, OnlyUprightKeyPointsMakeAFace) {
  const UprightFace rule;
  struct Case {
    const char* what;
    std::array<float, kBlazeFaceValuesPerBox> box;
    bool face;
  };
  const Case cases[] = {
      {"frontal", FaceBox(0), true},
      {"head tilted 40 degrees", FaceBox(40), true},
      {"tilted the other way", FaceBox(-40), true},
      {"turned to profile: eyes together", FaceBox(0, 0.44f, 0.02f), true},
      {"looking down: mouth foreshortened", FaceBox(0, 0.25f), true},
      {"lying at 70 degrees", FaceBox(70), false},
      {"lying the other way", FaceBox(-70), false},
      {"upside down", FaceBox(180), false},
      {"mouth beside the eyes", FaceBox(90), false},
      {"mouth at the eyes", FaceBox(0, 0.1f), false},
      {"no width", FaceBox(0, 0.44f, 0.42f, 0.0f), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUprightFace(c.box, rule), c.face) << c.what;
}

TEST(BlazeFace, TheUprightRuleDropsCandidatesBeforeTheyAreBoxes) {
  const std::vector<float> anchors = BlazeFaceAnchors(kBlazeFaceLevels[1]);
  const size_t n = anchors.size() / 2;
  std::vector<float> raw(n, -20.0f), boxes(n * kBlazeFaceValuesPerBox, 0.0f);
  const auto upright = FaceBox(10), upside_down = FaceBox(170);
  raw[4] = raw[7] = 3.0f;
  std::copy(upright.begin(), upright.end(), boxes.begin() + 4 * kBlazeFaceValuesPerBox);
  std::copy(upside_down.begin(), upside_down.end(), boxes.begin() + 7 * kBlazeFaceValuesPerBox);
  std::vector<Bbox> all, faces;
  DecodeBlazeFace(raw, boxes, anchors, 256, 256, 0.6f, all);
  const UprightFace rule;
  DecodeBlazeFace(raw, boxes, anchors, 256, 256, 0.6f, faces, &rule);
  EXPECT_EQ(all.size(), 2u);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_FLOAT_EQ(faces[0].x1, all[0].x1) << "the upright one, anchor 4, is kept";
}

}  // namespace
