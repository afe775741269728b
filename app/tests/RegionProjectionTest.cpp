/*
 * Checks the maths that carries a rectangle of the panorama strip into an output rectangle.
 * computeProject turns destination, source region and camera context into a Project record; the
 * tests read its fields or pass it to anglesToPoint, which takes an output pixel back to a strip
 * point. Rows come in two systems, the strip's own and those of the full-height picture, which are
 * larger by offset_height. The last test holds the kernel's mapping against anglesToPoint, so the
 * two have to change together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "RegionProjection.h"
#include "compute/LayoutKernel.h"

namespace {

using namespace projection;

RoiProperty Entry(float x, float y, float w, float h) {
  RoiProperty r = RoiProperty::Blank();
  r.x = x, r.y = y, r.width = w, r.height = h;
  return r;
}

// fov1Value and fov2Value differ, which the mid mode needs: with both at 10 its strip offset is 0
// instead of 252.
ProjectionContext Camera360(ProjectionType type, int srcWidth, int srcHeight, std::uint16_t api = 6) {
  ProjectionContext c;
  c.srcWidth = srcWidth;
  c.srcHeight = srcHeight;
  c.projection = {type, 360, 120, 360, 100, srcWidth, srcHeight};
  c.is360Camera = true;
  c.fov1Value = 10;
  c.fov2Value = 20;
  c.fov3Value = 30;
  c.apiVersion = api;
  return c;
}

bool AllFinite(const Project& p) {
  // The record is read as consecutive float-sized slots, so the index list is tied to the order
  // and size of Project's leading members; adding or moving one changes which values are checked.
  // Slot 1 is skipped.
  const float* f = reinterpret_cast<const float*>(&p);
  for (int i : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})
    if (!std::isfinite(f[i])) return false;
  for (const auto& c : p.matrix)
    for (float v : c)
      if (!std::isfinite(v)) return false;
  return true;
}

// Latitude of a strip point (strip rows, without the offset).
float LatitudeAt(const Project& p, float srcWidth, float x, float stripY) {
  // pointToAngles counts rows from the top of the full-height picture: with an offset of 252,
  // strip row 0 is row 252 there.
  return pointToAngles(p, srcWidth, x, stripY + p.offset_height).latitude;
}

// The offsets share out the rows that the 1080-row strip leaves free, 1584 - 1080 = 504 for the
// cylinder: down puts all 504 above the strip, mid half of them (252), top none. Panini in mid
// mode gives (1920 - 1080) / 2 = 420.
TEST(RegionProjection, FullHeightAndStripOffsetByFieldOfViewMode) {
  struct Case {
    ProjectionType type;
    VerticalFovMode mode;
    int fov2;
    float height, offset;
  } cases[] = {
      {ProjectionType::cylinder, VerticalFovMode::mid, 20, 1584.0f, 252.0f},
      {ProjectionType::cylinder, VerticalFovMode::mid, 10, 1584.0f, 0.0f},  // fov1 == fov2
      {ProjectionType::cylinder, VerticalFovMode::down, 20, 1584.0f, 504.0f},
      {ProjectionType::cylinder, VerticalFovMode::top, 20, 1584.0f, 0.0f},
      {ProjectionType::panini, VerticalFovMode::mid, 20, 1920.0f, 420.0f},
  };
  for (const auto& c : cases) {
    ProjectionContext context = Camera360(c.type, 3840, 1080);
    context.verticalFov = c.mode;
    context.fov2Value = c.fov2;
    const Project p = computeProject(Entry(320, 180, 640, 360), Entry(1700, 300, 480, 270), context);
    EXPECT_TRUE(p.activate);
    EXPECT_EQ(p.max_height_range, c.height);
    EXPECT_EQ(p.offset_height, c.offset) << static_cast<int>(c.type) << " " << static_cast<int>(c.mode);
  }
  // One context is altered step by step, so the order counts: the last check needs is360Camera
  // still false as well as apiVersion 7.
  ProjectionContext eqt = Camera360(ProjectionType::eqt, 3840, 960);
  EXPECT_EQ(computeProject(Entry(0, 0, 640, 360), Entry(100, 100, 400, 300), eqt).max_height_range, 960.0f);
  eqt.is360Camera = false;
  EXPECT_EQ(computeProject(Entry(0, 0, 640, 360), Entry(100, 100, 400, 300), eqt).max_height_range, 1920.0f);
  eqt.apiVersion = 7;  // from the field of view: 3840 / 360 x 120
  EXPECT_EQ(computeProject(Entry(0, 0, 640, 360), Entry(100, 100, 400, 300), eqt).max_height_range, 1280.0f);
}

TEST(RegionProjection, CentreOfTheRegionMapsBackToTheSourceCentre) {
  struct Case {
    ProjectionType type;
    int srcHeight;
    VerticalFovMode mode;
    RoiProperty src;
  } cases[] = {
      {ProjectionType::eqt, 960, VerticalFovMode::top, Entry(1600, 300, 480, 270)},
      {ProjectionType::eqt, 960, VerticalFovMode::top, Entry(100, 500, 300, 200)},
      {ProjectionType::cylinder, 1080, VerticalFovMode::mid, Entry(2500, 400, 480, 270)},
      {ProjectionType::cylinder, 1080, VerticalFovMode::top, Entry(3000, 500, 200, 300)},
  };
  // The destination lies away from the origin, so a mapping that ignored its x and y would fail.
  // Its centre is (320 + 640 / 2, 180 + 360 / 2) = (640, 360), the pixel asked for below.
  const RoiProperty dst = Entry(320, 180, 640, 360);
  for (const auto& c : cases) {
    ProjectionContext context = Camera360(c.type, 3840, c.srcHeight);
    context.verticalFov = c.mode;
    const Project p = computeProject(dst, c.src, context);
    const MappedPoint centre = anglesToPoint(p, p.matrix, 3840.0f, static_cast<float>(c.srcHeight), 640.0f, 360.0f, dst);
    EXPECT_FALSE(centre.outside);
    EXPECT_NEAR(centre.x, c.src.x + c.src.width / 2.0f, 0.05f);
    // The mapped row is a strip row, with the offset already taken off: the third case expects 400
    // + 135 = 535 although its offset is 252.
    EXPECT_NEAR(centre.y, c.src.y + c.src.height / 2.0f, 0.05f);
  }
}

TEST(RegionProjection, RegionReachingAboveTheStripIsTurnedDown) {
  const ProjectionContext context = Camera360(ProjectionType::cylinder, 3840, 1080);
  const RoiProperty dst = Entry(0, 0, 640, 360);
  const Project p = computeProject(dst, Entry(1800, 0, 400, 300), context);
  // (320, 0) is the middle of the output's top edge, which must meet strip row 0 to within one
  // row.
  const MappedPoint top = anglesToPoint(p, p.matrix, 3840.0f, 1080.0f, 320.0f, 0.0f, dst);
  EXPECT_NEAR(top.y, 0.0f, 1.0f);

  // Taller than the strip: centred on the strip's middle latitude.
  const RoiProperty tall = Entry(0, 0, 200, 720);
  const Project q = computeProject(tall, Entry(1800, 0, 400, 300), context);
  const MappedPoint centre = anglesToPoint(q, q.matrix, 3840.0f, 1080.0f, 100.0f, 360.0f, tall);
  const float latMid = (LatitudeAt(q, 3840.0f, 1920.0f, 0.0f) + LatitudeAt(q, 3840.0f, 1920.0f, 1080.0f)) / 2.0f;
  // Compared as latitudes, since the rule is about the middle angle and not the middle row.
  EXPECT_NEAR(LatitudeAt(q, 3840.0f, centre.x, centre.y), latMid, 1e-3f);
}

// A 180-degree camera has no picture left of column 0, so the view must turn right until its left
// edge is covered. That moves its centre beyond the region's own, 0 + 600 / 2 = 300.
TEST(RegionProjection, NarrowCameraTurnsALeftEdgeRegionInside) {
  ProjectionContext context = Camera360(ProjectionType::eqt, 3840, 1280, 7);
  context.is360Camera = false;
  context.projection = {ProjectionType::eqt, 180, 90, 180, 60, 3840, 1280};
  const RoiProperty dst = Entry(0, 0, 640, 360);
  const RoiProperty src = Entry(0, 400, 600, 400);
  const Project p = computeProject(dst, src, context);
  ASSERT_TRUE(p.activate);
  const MappedPoint left = anglesToPoint(p, p.matrix, 3840.0f, 1280.0f, 0.5f, 180.0f, dst);
  EXPECT_FALSE(left.outside);
  const MappedPoint centre = anglesToPoint(p, p.matrix, 3840.0f, 1280.0f, 320.0f, 180.0f, dst);
  EXPECT_GT(centre.x, src.x + src.width / 2.0f);
}

TEST(RegionProjection, NormalTypeHasNoRowsAndTheIdentity) {
  ProjectionContext context = Camera360(ProjectionType::normal, 1920, 1080);
  const Project p = computeProject(Entry(10, 101, 640, 361), Entry(0, 0, 100, 100), context);
  EXPECT_TRUE(p.activate);
  // Equal upper and bottom rows make an empty span. It sits at the destination's middle, 101 + 361
  // / 2 = 281.5, cut to 281.
  EXPECT_EQ(p.upper_y, 281.0f);
  EXPECT_EQ(p.bottom_y, 281.0f);
  EXPECT_EQ(p.matrix, Project::ZeroWithIdentity().matrix);
  EXPECT_EQ(p.projection_hfov_max, 2.0943952f);
  EXPECT_NEAR(p.camera_hfov, 360.0f * kDegree, 1e-6f);
}

TEST(RegionProjection, RowsWithCameraContent) {
  // A wide strip fills every row; a short one leaves rows above and below.
  ProjectionContext context = Camera360(ProjectionType::eqt, 3840, 960);
  const Project full = computeProject(Entry(0, 0, 1280, 720), Entry(1500, 200, 900, 500), context);
  EXPECT_EQ(full.upper_y, 0.0f);
  EXPECT_EQ(full.bottom_y, 720.0f);
  context.srcHeight = 160;
  context.projection.vfov = 20.0f;
  const Project strip = computeProject(Entry(0, 0, 1280, 720), Entry(1500, 0, 1600, 160), context);
  EXPECT_GT(strip.upper_y, 0.0f);
  EXPECT_LT(strip.bottom_y, 720.0f);
  // The height must be a multiple of 4: h = 90 gives 180 rows and passes, h = 91 would give 182
  // and fail.
  EXPECT_EQ(static_cast<int>(strip.bottom_y - strip.upper_y) % 4, 0);  // 2h with h even
}

TEST(RegionProjection, DegenerateInputsGiveFiniteRecords) {
  const RoiProperty dst = Entry(0, 0, 640, 360);
  // With apiVersion 7 the full height is 3840 / 360 x 120 = 1280, exactly the source height, so
  // the mid mode has no rows left to halve.
  ProjectionContext narrow = Camera360(ProjectionType::eqt, 3840, 1280, 7);
  narrow.is360Camera = false;
  narrow.projection = {ProjectionType::eqt, 360, 120, 360, 100, 3840, 1280};  // H = strip: half 0
  narrow.verticalFov = VerticalFovMode::mid;
  struct Case {
    const char* name;
    RoiProperty dst, src;
    ProjectionContext context;
  } cases[] = {
      {"zero width source", dst, Entry(100, 100, 0, 300), Camera360(ProjectionType::eqt, 3840, 960)},
      {"zero width destination", Entry(0, 0, 0, 360), Entry(100, 100, 300, 300), Camera360(ProjectionType::cylinder, 3840, 1080)},
      {"zero field of view", dst, Entry(100, 100, 300, 300), [] {
         // apiVersion 7 derives the height by dividing by the field of view, so this case puts a
         // zero in the divisor.
         auto c = Camera360(ProjectionType::cylinder, 3840, 1080, 7);
         c.projection.hfov = 0.0f;
         c.projection.max_hfov = 0.0f;
         return c;
       }()},
      {"no source size", dst, Entry(100, 100, 300, 300), Camera360(ProjectionType::panini, 0, 0)},
      {"strip as tall as the picture", dst, Entry(100, 100, 300, 300), narrow},
      {"nan rectangle", Entry(std::nanf(""), 0, 640, 360), Entry(100, 100, 300, 300), Camera360(ProjectionType::eqt, 3840, 960)},
  };
  for (const auto& c : cases) {
    const Project p = computeProject(c.dst, c.src, c.context);
    EXPECT_TRUE(AllFinite(p)) << c.name;
  }
  EXPECT_FALSE(computeProject(dst, Entry(100, 100, 0, 300), Camera360(ProjectionType::eqt, 3840, 960)).activate);
}

TEST(RegionProjection, PaniniInverseAndRotation) {
  EXPECT_EQ(paniniInverse(0.0f, 0.0f).longitude, 0.0f);
  const Angles a = paniniInverse(0.5f, 0.2f);
  EXPECT_GT(a.longitude, 0.0f);
  EXPECT_GT(a.latitude, 0.0f);
  // The inverse must be odd in x to the last bit: mirroring the point flips the longitude's sign.
  EXPECT_EQ(paniniInverse(-0.5f, 0.2f).longitude, -a.longitude);
  // The rotation turns the axis (1, 0, 0) towards the given angles.
  const Matrix3 r = rotationMatrix(0.7f, -0.3f);
  // A matrix times (1, 0, 0) is its first column, so these three are the turned axis.
  const float wx = r[0][0], wy = r[1][0], wz = r[2][0];
  EXPECT_NEAR(std::atan2(wy, wx), 0.7f, 1e-5f);
  // A negative latitude points towards positive z: -0.3 needs acos(wz) = 1.2708, so wz is about
  // 0.296.
  EXPECT_NEAR(std::acos(wz) - kHalfPi, -0.3f, 1e-5f);
}

// The kernel's trig-light mapping agrees with the region mapping written out.
TEST(RegionProjection, KernelMappingAgreesWithAnglesToPoint) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (ProjectionType type : {ProjectionType::eqt, ProjectionType::cylinder, ProjectionType::panini}) {
    const int srcHeight = type == ProjectionType::eqt ? 960 : 1080;
    const ProjectionContext context = Camera360(type, 3840, srcHeight);
    const RoiProperty dst = Entry(100, 50, 640, 360);
    // The region starts between 1000 and 3000 and is 500 wide, so it ends by column 3500 and never
    // crosses the seam at 3840.
    const Project p = computeProject(dst, Entry(1000 + 2000 * unit(rng), 300, 500, 300), context);
    ASSERT_TRUE(p.activate);
    int compared = 0;
    for (int i = 0; i < 2000; ++i) {
      const float u = dst.x + unit(rng) * dst.width, v = dst.y + unit(rng) * dst.height;
      const MappedPoint expected = anglesToPoint(p, p.matrix, 3840.0f, static_cast<float>(srcHeight), u, v, dst);
      float sx = 0, sy = 0;
      const bool inside = LayoutKernel::ProjectedSource(p, dst, 3840.0f, static_cast<float>(srcHeight), u, v, sx, sy);
      // A point that either mapping puts outside is passed over, so a disagreement about that does
      // not fail the test.
      if (expected.outside || !inside) continue;
      EXPECT_NEAR(sx, expected.x, 0.05f);
      EXPECT_NEAR(sy, expected.y, 0.05f);
      ++compared;
    }
    // Without this count the test would pass even if all 2000 points were skipped.
    EXPECT_GT(compared, 1000) << static_cast<int>(type);
  }
}

}  // namespace
