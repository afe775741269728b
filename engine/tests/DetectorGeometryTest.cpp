#include "ObjectDetector/DetectorGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

rect R(float x, float y, float w, float h, int id = -1) { return rect{x, y, w, h, id}; }

TEST(SeamDuplicates, TheSmallerOrEarlierCopyAcrossTheSeamGoes) {
  // Equal areas: the earlier one goes and the survivor lies in the repeated strip.
  std::vector<rect> equal{R(100, 50, 40, 40, 0), R(1860, 50, 40, 40, 1)};
  _remove_redundant_rect(equal);
  ASSERT_EQ(equal.size(), 1u);
  EXPECT_EQ(equal[0].id, 1);
  EXPECT_FLOAT_EQ(equal[0].x, 1860);

  std::vector<rect> smaller_right{R(100, 50, 40, 40, 0), R(1862, 52, 30, 30, 1)};
  _remove_redundant_rect(smaller_right);
  ASSERT_EQ(smaller_right.size(), 1u);
  EXPECT_EQ(smaller_right[0].id, 0);

  // Overlaps left of the strip are two people, not a duplicate.
  std::vector<rect> overlapping{R(300, 50, 40, 40, 0), R(320, 60, 40, 40, 1)};
  _remove_redundant_rect(overlapping);
  EXPECT_EQ(overlapping.size(), 2u);

  // A removed rect takes no further part; the next pair is still compared.
  std::vector<rect> three{R(1860, 50, 40, 40, 0), R(100, 50, 40, 40, 1), R(1865, 55, 20, 20, 2)};
  _remove_redundant_rect(three);
  ASSERT_EQ(three.size(), 1u);
  EXPECT_EQ(three[0].id, 1);
}

TEST(SeamDuplicates, RectsWithoutAreaNeverCountAsDuplicates) {
  EXPECT_FLOAT_EQ(_calc_intersection_percent(R(1800, 0, 0, 40), R(1790, 0, 40, 40)), 0.0f);
  EXPECT_FLOAT_EQ(_calc_intersection_percent(R(0, 0, 10, 10), R(20, 0, 10, 10)), 0.0f);
  // The larger share: a 10 x 10 rect inside a 20 x 20 one.
  EXPECT_FLOAT_EQ(_calc_intersection_percent(R(0, 0, 20, 20), R(5, 5, 10, 10)), 1.0f);
}

TEST(FrameSample, SpreadsAtMostTheCapOverTheQueue) {
  EXPECT_EQ(_extract_frame_vector(10, 5), (std::vector<int>{0, 2, 5, 8, 9}));
  EXPECT_EQ(_extract_frame_vector(3, 5), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(_extract_frame_vector(0, 5).empty());
  for (const int cap : {5, 30}) {
    for (int n = 1; n < 400; ++n) {
      const std::vector<int> positions = _extract_frame_vector(n, cap);
      ASSERT_LE(static_cast<int>(positions.size()), cap) << n;
      EXPECT_EQ(positions.front(), 0);
      EXPECT_EQ(positions.back(), n - 1);
      EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    }
  }
}

}  // namespace
