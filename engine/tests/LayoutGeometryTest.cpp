// Geometry helpers: blending and overlap across the 360-degree seam, voice angles, grid cells
// and the Panini projection.

#include <climits>
#include <cmath>

#include "LayoutHandler/LayoutGeometry.h"
#include "LayoutHandler/PaniniProjection.h"
#include "LayoutTestSupport.h"

namespace {

// A difference equal to the tolerance fails: 19.5 passes at 20, exactly 20 does not. The last
// check differs only in height, so sizes count as well as positions. The ids differ in the passing
// case and play no part.
TEST(LayoutGeometry, WithinToleranceIsStrict) {
  const rect a{0, 0, 100, 100, 1};
  EXPECT_TRUE(WithinTolerance(a, {19.5f, 0, 100, 100, 2}, 20));
  EXPECT_FALSE(WithinTolerance(a, {20, 0, 100, 100, 2}, 20));
  EXPECT_FALSE(WithinTolerance(a, {0, 0, 100, 80, 2}, 20));
}

// The weight belongs to the first argument, the remainder to the second, and the result keeps the
// first one's id. When the short way crosses the seam, one position is shifted by a full width
// before the mean is taken.
TEST(LayoutGeometry, BlendsAcrossTheSeam) {
  const rect r = WeightedRect360({3800, 0, 40, 10, 1}, {20, 0, 40, 30, 2}, 0.5f, 3840);
  ExpectRect(r, 3830, 0, 40, 20, 1);  // b moved to 3860 first
  // The short way round runs through the seam and lands past it: back into [0, W).
  const rect past = WeightedRect360({3820, 0, 20, 10, 1}, {20, 0, 20, 10, 2}, 0.5f, 3840);
  EXPECT_FLOAT_EQ(past.x, 0.0f);
  // Without a seam x is 0.2 * 0 + 0.8 * 100 = 80 and the width 0.2 * 10 + 0.8 * 110 = 90. The id
  // stays 3 although the second rect weighs more.
  ExpectRect(WeightedRect({0, 0, 10, 10, 3}, {100, 100, 110, 110, 4}, 0.2f), 80, 80, 90, 90, 3);

  struct Case {
    int a, b;
    float w;
    int expected;
  };
  const Case cases[] = {
      {10, 3830, 0.5f, 0},    // 3850 + 3830 halves to 3840, which is column 0
      {3800, 20, 0.5f, 3830},  // 20 moves to 3860
      {100, 300, 0.25f, 250},
      {300, 100, 1.0f, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    EXPECT_EQ(WeightedValue360(c.a, c.b, c.w, 3840), c.expected);
  }
  EXPECT_EQ(WeightedValue(100, 300, 0.25f), 250);
  EXPECT_FLOAT_EQ(WeightedValue(100.0f, 300.0f, 0.25f), 250.0f);
  EXPECT_FLOAT_EQ(WeightedValue360(10.0f, 3830.0f, 0.5f, 3840.0f), 0.0f);
}

// Disjoint rects give 0 rather than a negative length, swapping the arguments changes nothing, and
// a rect inside the other gives its own width, 10 here.
TEST(LayoutGeometry, IntersectionLengths) {
  EXPECT_EQ(IntersectionX({0, 0, 100, 10, 1}, {50, 0, 100, 10, 2}), 50);
  EXPECT_EQ(IntersectionX({50, 0, 100, 10, 1}, {0, 0, 100, 10, 2}), 50);
  EXPECT_EQ(IntersectionX({0, 0, 100, 10, 1}, {20, 0, 10, 10, 2}), 10);
  EXPECT_EQ(IntersectionX({0, 0, 100, 10, 1}, {200, 0, 10, 10, 2}), 0);
  EXPECT_EQ(IntersectionY({0, 0, 10, 100, 1}, {0, 99.5f, 10, 10, 2}), 0);  // truncated
}

// In the first row the right edge 3830 is 20 short of 10 + 3840 = 3850. In the fourth a flat frame
// has no way round, so the gap is 3800 - 40 = 3760. The third row overlaps along x only, so 1D
// reports a hit and 2D does not.
TEST_F(LayoutHandlerTest, OverlapAndDistanceKnowTheSeam) {
  struct Case {
    bool is_360;
    rect a, b;
    bool hit1d, hit2d;
    int distance;
  };
  const Case cases[] = {
      {true, {3800, 0, 30, 10, 1}, {10, 0, 30, 10, 2}, false, false, 20},
      {true, {3800, 0, 60, 10, 1}, {10, 0, 30, 10, 2}, true, true, 0},  // reaches past the seam
      {true, {3800, 0, 60, 10, 1}, {10, 20, 30, 10, 2}, true, false, 0},
      {false, {3800, 0, 60, 10, 1}, {10, 0, 30, 10, 2}, false, false, 3760},
      {false, {100, 0, 50, 10, 1}, {300, 0, 10, 10, 2}, false, false, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a.x);
    // The geometry gets its wrap rule and width through the handler's Init, so each row has to set
    // them before its queries.
    handler_.Init(c.is_360, 3840, 640, 1920, 1080, 1920, 320, false);
    EXPECT_EQ(handler_.frame().geometry.RectIntersected1D(c.a, c.b), c.hit1d);
    EXPECT_EQ(handler_.frame().geometry.RectIntersected2D(c.a, c.b), c.hit2d);
    EXPECT_EQ(handler_.frame().geometry.RectDistance1D(c.a, c.b), c.distance);
    EXPECT_EQ(handler_.frame().geometry.RectDistance1D(c.b, c.a), c.distance);
  }
  handler_.Init(false, 3840, 640, 1920, 1080, 1920, 320, false);
  // The gap is about 6e9, more than an int can hold.
  EXPECT_EQ(handler_.frame().geometry.RectDistance1D({-3e9f, 0, 1, 1, 1}, {3e9f, 0, 1, 1, 2}),
            INT_MAX);  // saturated, not wrapped
}

// A range may start below 0 or end past the width. On 360 degrees -100..50 also covers 3740..3840,
// which holds the rect at 3780..3820, and 3800..3900 also covers 0..60. A flat frame drops the
// part outside.
TEST_F(LayoutHandlerTest, VoiceRangeMeetsRectsAcrossTheSeam) {
  struct Case {
    bool is_360;
    int2 range;
    rect r;
    bool hit;
  };
  const Case cases[] = {
      {true, {-100, 50}, {3780, 0, 40, 10, 1}, true},   // the wrapped part
      {true, {-100, 50}, {0, 0, 40, 10, 1}, true},
      {true, {-100, 50}, {100, 0, 100, 10, 1}, false},
      {true, {3800, 3900}, {20, 0, 40, 10, 1}, true},  // wraps at the right edge
      {true, {3800, 3900}, {200, 0, 40, 10, 1}, false},
      {false, {-100, 50}, {3780, 0, 40, 10, 1}, false},
      {false, {100, 200}, {150, 0, 10, 10, 1}, true},
      {false, {100, 200}, {50, 0, 100, 10, 1}, true},
      {false, {100, 200}, {300, 0, 10, 10, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.range.x << ".." << c.range.y << " vs " << c.r.x);
    handler_.Init(c.is_360, 3840, 640, 1920, 1080, 1920, 320, false);
    EXPECT_EQ(handler_.frame().geometry.CheckVoiceAndRectIntersected(c.range, c.r), c.hit);
  }
}

// On the panorama x = 1920 - angle * 3840 / 360, so positive angles lie left of the centre and 90
// gives 960. A flat frame spreads 180 degrees over its width, so 90 lands on 0 and 15 degrees span
// 320 pixels instead of 160.
TEST_F(LayoutHandlerTest, VoiceAnglesToPanoramaX) {
  InitPanorama360();
  EXPECT_EQ(handler_.frame().geometry.AnglePosToX(0), 1920);
  EXPECT_EQ(handler_.frame().geometry.AnglePosToX(90), 960);
  EXPECT_EQ(handler_.frame().geometry.AnglePosToX(-15), 2079);  // single precision, as the layout computes it
  EXPECT_EQ(handler_.frame().geometry.AngleRangeToX(15), 160);
  handler_.Init(false, 3840, 640, 1920, 1080, 1920, 320, false);
  EXPECT_EQ(handler_.frame().geometry.AnglePosToX(90), 0);
  EXPECT_EQ(handler_.frame().geometry.AnglePosToX(0), 1920);
  EXPECT_EQ(handler_.frame().geometry.AngleRangeToX(15), 320);
}

// The result is a centre point, not a cell's corner. With a gap of 10, two columns are (1920 - 10)
// / 2 = 955 wide and the second is centred at 965 + 477.5 = 1442.5. Six cells make three columns
// of 633.33, the last centred at 1603.33.
TEST(LayoutGeometry, GridCellCentres) {
  const rect area{0, 0, 1920, 1080, -1};
  struct Case {
    int count, index;
    float cx, cy;
  };
  const Case cases[] = {
      {4, 1, 960, 540},
      {4, 2, 1442.5f, 540},    // x 965, width 955
      {4, 3, 1442.5f, 812.5f},  // y 545, height 535
      {6, 5, 1603.333f, 812.5f},
      {8, 7, 1683.75f, 812.5f},
      {9, 7, 960, 903.3333f},
      {9, 9, 1603.333f, 903.3333f},
      {4, 9, 0, 0},  // no such cell
      {4, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << "/" << c.index);
    const rect r = get_grid_mode_dst_start_position(c.count, c.index, 10, area);
    EXPECT_NEAR(r.x, c.cx, 1e-2);
    EXPECT_NEAR(r.y, c.cy, 1e-2);
    // Width and id are the same for the refused indices 9 and 0, so they cannot tell a caller that
    // the cell does not exist.
    EXPECT_EQ(r.width, 1.0f);
    EXPECT_EQ(r.id, -1);
  }
}

TEST(PaniniProjection, PlaneAndSphereAreInverse) {
  for (float lon : {-1.2f, -0.4f, 0.0f, 0.7f}) {
    for (float lat : {-0.5f, 0.0f, 0.3f}) {
      for (float t : {-0.05f, 0.0f, 0.2f}) {
        float x = 0, y = 0, lon2 = 0, lat2 = 0;
        ASSERT_TRUE(panini_general_toPlane(lon, lat, x, y, 1.0f, t, t));
        // toSphere takes its outputs first, while toPlane takes them after the angles.
        ASSERT_TRUE(panini_general_toSphere(lon2, lat2, x, y, 1.0f, t, t));
        EXPECT_NEAR(lon2, lon, 1e-4);
        EXPECT_NEAR(lat2, lat, 1e-4);
      }
    }
  }
  float x = 0, y = 0;
  EXPECT_FALSE(panini_general_toPlane(0.1f, 0.1f, x, y, -1.0f, 0, 0));
  EXPECT_FALSE(panini_general_toSphere(x, y, 0.1f, 0.1f, -1.0f, 0, 0));
}

TEST(PaniniProjection, PictureAnglesRoundTripForEveryKind) {
  for (int kind : {0, 1, 2}) {
    ProjectionRecord r;
    r.kind = kind;
    r.width = 1280;
    r.height = 720;
    r.factor = 0.001f;
    float lon = 0, lat = 0, u = 0, v = 0;
    // The point is off centre on both axes, so a lost offset or swapped axes would show after the
    // way back.
    ASSERT_TRUE(UVtoL(r, 900, 200, lon, lat));
    ASSERT_TRUE(LtoUV(r, lon, lat, u, v));
    EXPECT_NEAR(u, 900, 0.05) << kind;
    EXPECT_NEAR(v, 200, 0.05) << kind;
  }
  ProjectionRecord unknown;
  unknown.kind = 5;
  float a = 0, b = 0;
  EXPECT_FALSE(UVtoL(unknown, 1, 1, a, b));
  EXPECT_FALSE(LtoUV(unknown, 1, 1, a, b));
}

TEST(PaniniProjection, RotationsFieldsOfViewAndSourceLookup) {
  float m[9];
  GenerateRotationMatrix(0.0f, 0.0f, m);
  // Indices 0, 4 and 8 are the diagonal of the 3 x 3 matrix.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], i % 4 == 0 ? 1.0f : 0.0f, 1e-6) << i;
  float yaw = 0, pitch = 0;
  LtoEulerAngles(0.5f, 0.0f, yaw, pitch);
  EXPECT_NEAR(yaw, 0.5f, 1e-5);
  EXPECT_NEAR(pitch, 0.0f, 1e-5);
  GetRotationMatrixFromUV(m, 0.5f, 0.0f);
  EXPECT_NEAR(m[0], std::cos(0.5f), 1e-5);

  ProjectionRecord r;
  r.kind = 0;
  r.width = 1000;
  r.height = 500;
  r.factor = 0.002f;
  // Kind 0 is linear: 1000 columns * 0.002 radians = 2.
  EXPECT_NEAR(GetHFovFromPanini(r, 0, 1000), 2.0f, 1e-5);
  EXPECT_GT(GetVFovFromPanini(0.0f, -0.5f, 0.5f), 0.0f);
  const int h = GetMaxHeightFromPanini(1920, 120, 60);
  EXPECT_GT(h, 0);
  EXPECT_EQ(h % 2, 0);

  // Identity rotation: the centre of the view looks at the centre of the panorama.
  r.src_width = 3840;
  r.src_height = 1920;
  float x = 0, y = 0;
  // The result is false although x and y are filled in, so false does not mean the coordinates are
  // unusable.
  EXPECT_FALSE(GetSrcXYfromDstUV(r, x, y, 500, 250));
  EXPECT_NEAR(x, 1920, 0.5);
  EXPECT_NEAR(y, 960, 0.5);
  EXPECT_NEAR(get_yaw(r, 750, 250, 0.0f), 0.5f, 1e-4);
}

}  // namespace
