#include "RectGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rect_geometry;

namespace {
rect R(float x, float y, float w, float h, int id = -1) { return rect{x, y, w, h, id}; }
void ExpectRect(const rect& r, float x, float y, float w, float h) {
  EXPECT_FLOAT_EQ(r.x, x);
  EXPECT_FLOAT_EQ(r.y, y);
  EXPECT_FLOAT_EQ(r.width, w);
  EXPECT_FLOAT_EQ(r.height, h);
}
}  // namespace

TEST(RectGeometryTest, ValidateRectSizeTable) {
  struct Case {
    const char* what;
    rect in;
    int W, H, min_side;
    float ratio;
    bool is_360;
    rect out;
  };
  const Case cases[] = {
      {"10x10 manual grows to 320 about its centre", R(1000, 400, 10, 10), 3840, 1080, 320, 0, true,
       R(845, 245, 320, 320)},
      {"kept inside the top-left corner", R(0, 0, 10, 10), 3840, 1080, 320, 0, false, R(0, 0, 320, 320)},
      {"kept inside the bottom edge", R(100, 1070, 10, 10), 3840, 1080, 320, 0, false, R(0, 760, 320, 320)},
      {"flat source: pushed in from the right", R(3835, 0, 10, 10), 3840, 1080, 320, 0, false,
       R(3520, 0, 320, 320)},
      {"360 source: negative x wraps", R(5, 0, 10, 10), 3840, 1080, 320, 0, true, R(3690, 0, 320, 320)},
      {"360 source: may reach past the right edge", R(3835, 0, 10, 10), 3840, 1080, 320, 0, true,
       R(3680, 0, 320, 320)},
      {"detections grow by the ratio, odd sides made even", R(1000, 300, 301, 301), 3840, 1080, 320, 1.4f, true,
       R(939, 239, 422, 422)},
      {"ignore-area minimum", R(1000, 400, 10, 10), 3840, 1080, 50, 0, false, R(980, 380, 50, 50)},
      {"a region taller than the source is cut to it", R(100, 100, 400, 700), 1280, 720, 320, 1.4f, false,
       R(20, 0, 560, 720)},
  };
  for (const Case& c : cases) {
    rect r = c.in;
    r.id = 77;
    validateRectSize(r, c.W, c.H, c.min_side, c.ratio, c.is_360);
    SCOPED_TRACE(c.what);
    ExpectRect(r, c.out.x, c.out.y, c.out.width, c.out.height);
    EXPECT_EQ(r.id, 77);
  }
}

TEST(RectGeometryTest, HugeOrInvalidSizesDoNotOverflow) {
  rect r = R(0, 0, std::numeric_limits<float>::max(), std::nanf(""));
  validateRectSize(r, 3840, 1080, 320, 1.4f, true);
  EXPECT_LE(r.width, 3840.0f);
  EXPECT_TRUE(r.y >= 0.0f || std::isnan(r.y));
  EXPECT_EQ(SaturatingInt(1e30), std::numeric_limits<int>::max());
  EXPECT_EQ(SaturatingInt(-2.9), -2);
}

TEST(RectGeometryTest, OverlapRatio) {
  EXPECT_FLOAT_EQ(GetRectOverlapRatio(R(0, 0, 10, 10), R(0, 0, 10, 10)), 1.0f);
  EXPECT_FLOAT_EQ(GetRectOverlapRatio(R(0, 0, 10, 10), R(5, 0, 10, 10)), 50.0f / 150.0f);
  EXPECT_FLOAT_EQ(GetRectOverlapRatio(R(0, 0, 10, 10), R(10, 0, 10, 10)), 0.0f);  // touching
  EXPECT_FLOAT_EQ(GetRectOverlapRatio(R(0, 0, 0, 0), R(0, 0, 0, 0)), 0.0f);
}

TEST(RectGeometryTest, ContainsPointAcrossTheSeam) {
  const rect g = R(3700, 100, 320, 320);
  EXPECT_TRUE(ContainsPoint(g, 50, 200, 3840));
  EXPECT_TRUE(ContainsPoint(g, 3700, 100, 3840));  // edges included
  EXPECT_FALSE(ContainsPoint(g, 200, 200, 3840));
  EXPECT_FALSE(ContainsPoint(g, 50, 99, 3840));
}

TEST(RectGeometryTest, CentreMustLieInsideOnBothAxes) {
  const rect area = R(0, 0, 1000, 100);
  EXPECT_TRUE(CentreLiesIn(R(750, 0, 100, 100), area));
  // dx 300 dominates dy 250, yet the centre is 250 px below the area's centre.
  EXPECT_FALSE(CentreLiesIn(R(750, 250, 100, 100), area));
}
