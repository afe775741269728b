/*
 * Works out how a flat output region looks into a wide camera picture: the rotation, radius and
 * angular size needed to look up its pixels in the source. computeProject() finds where the source
 * strip sits in the full picture, aims at the centre of s, tests with a trial rotation where the
 * edges of d land, and moves the aim back towards the strip before building the final matrix.
 * Angles are in radians, and latitude grows downwards with the rows. pointToAngles() takes rows of
 * the full picture while anglesToPoint() returns rows of the strip, offset_height apart.
 */
#include "RegionProjection.h"

#include <algorithm>
#include <cmath>

namespace projection {

namespace {

// One infinity or NaN, such as hfov / w gives for a zero width, spoils the whole result, so the
// matrix is tested along with the scalar values.
bool AllFinite(const Project& p) {
  const float values[] = {p.projectType, p.angle, p.projection_hfov_max, p.max_height_range, p.offset_height,
                          p.camera_hfov, p.camera_vfov, p.roi_hfov, p.roi_vfov, p.roi_r, p.upper_y, p.bottom_y};
  for (float v : values)
    if (!std::isfinite(v)) return false;
  for (const auto& column : p.matrix)
    for (float v : column)
      if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

// Inverts the panini formulas of anglesToPoint(). With d = 1 the longitude comes to twice atan(u /
// 2): u = 2 gives k = 1, c = 0, m = 0.5 and 90 degrees. The constants -0.05 and 0.92 must match
// those in anglesToPoint(), or a point would not map back to itself.
Angles paniniInverse(float u, float v) {
  constexpr float d = 1.0f;
  constexpr float s = -0.05f;
  float longitude = 0.0f;
  float q = v;
  if (u != 0.0f) {
    const float k = (std::fabs(u) / (d + 1.0f)) * (std::fabs(u) / (d + 1.0f));
    const float root = k * k * d * d - (d * d * k - 1.0f) * (k + 1.0f);
    // With d = 1 root equals 1 apart from rounding; the test keeps a negative value away from
    // sqrt().
    if (root < 0.0f) return {};
    const float c = (std::sqrt(root) - k * d) / (k + 1.0f);
    const float m = (c + d) / (d + 1.0f);
    longitude = std::atan2(u * m, c);
    q = v * m;
  }
  q = q / ((2.0f * d / (d + 1.0f)) * s * (std::cos(0.92f * longitude) - 1.0f) + 1.0f);
  return {longitude, std::atan(q)};
}

// y counts rows of the full picture, so a caller holding a strip row adds offset_height first.
// p.angle is radians per pixel: with 180 degrees over 3840 columns, x = 960 lies at -45 degrees.
Angles pointToAngles(const Project& p, float srcWidth, float x, float y) {
  const float w = srcWidth;
  const float h = p.max_height_range;
  switch (static_cast<int>(p.projectType)) {
    case 0:
      return {(x - w / 2.0f) * p.angle, (y - h / 2.0f) * p.angle};
    case 1:
      return {(x - w / 2.0f) * p.angle, std::atan((y - h / 2.0f) * p.angle)};
    case 2:
      // Panini scales by a quarter of the width and ignores p.angle: x = 0 gives u = -2, which is
      // -90 degrees.
      return paniniInverse((x - w / 2.0f) / (w / 4.0f), (y - h / 2.0f) / (w / 4.0f));
    default:
      return {};
  }
}

// For latitudes within 90 degrees, a and b come back as the longitude and latitude. Each m[i]
// dotted with a ray gives one world coordinate, so the forward ray (1, 0, 0) turns to the
// requested direction.
Matrix3 rotationMatrix(float longitude, float latitude) {
  const float t = latitude + kHalfPi;
  const float a = std::atan2(std::sin(longitude) * std::sin(t), std::cos(longitude) * std::sin(t));
  const float b = std::asin(std::clamp(-std::cos(t), -1.0f, 1.0f));
  Matrix3 m{};
  m[0] = {std::cos(b) * std::cos(a), -std::sin(a), std::cos(a) * std::sin(b), 0.0f};
  m[1] = {std::cos(b) * std::sin(a), std::cos(a), std::sin(a) * std::sin(b), 0.0f};
  m[2] = {-std::sin(b), 0.0f, std::cos(b), 0.0f};
  return m;
}

MappedPoint anglesToPoint(const Project& p, const Matrix3& r, float srcWidth, float srcHeight, float u, float v,
                          const RoiProperty& d) {
  const int type = static_cast<int>(p.projectType);
  if (type == 3) return {false, 0.0f, 0.0f};
  const float a = std::atan2(u - d.x - d.width / 2.0f, p.roi_r);
  // Dividing by cos(a) takes the longer distance to the plane at this column, which keeps the
  // region flat. The middle of d gives a = 0 and b = 90 degrees, the forward ray.
  const float b = std::atan2(v - d.y - d.height / 2.0f, p.roi_r / std::cos(a)) + kHalfPi;
  const float ray[3] = {std::cos(a) * std::sin(b), std::sin(a) * std::sin(b), std::cos(b)};
  auto dot = [&](int column) { return r[column][0] * ray[0] + r[column][1] * ray[1] + r[column][2] * ray[2]; };
  const float wx = dot(0), wy = dot(1), wz = dot(2);
  const float longitude = std::atan2(wy, wx);
  // wz is minus the sine of the latitude, so acos() gives the latitude plus 90 degrees. The clamp
  // keeps a rounding excess over 1 from becoming NaN.
  const float e = std::acos(std::clamp(wz, -1.0f, 1.0f)) - kHalfPi;
  const float w = srcWidth;
  const float h = p.max_height_range;
  float x = 0.0f;
  float y = 0.0f;
  if (type == 0) {
    x = w / 2.0f + longitude / p.angle;
    y = e / p.angle + h / 2.0f - p.offset_height;
  } else if (type == 1) {
    x = w / 2.0f + longitude / p.angle;
    y = std::tan(e) / p.angle + h / 2.0f - p.offset_height;
  } else {
    const float g = 2.0f / (std::cos(longitude) + 1.0f);
    x = w / 2.0f + g * std::sin(longitude) * w / 4.0f;
    y = std::tan(e) * g * ((std::cos(0.92f * longitude) - 1.0f) * -0.05f + 1.0f) * w / 4.0f + h / 2.0f -
        p.offset_height;
  }
  // x and y are filled in even for an outside point, because computeProject() reads them to choose
  // the correction. A point exactly on a border counts as inside.
  return {y < 0.0f || x < 0.0f || x > w || y > srcHeight, x, y};
}

// Finds the turn in longitude that brings the ray at longitude a and latitude b, tilted by c, to
// the strip's top left corner. g and k are the tilted ray's horizontal parts; value is the sine of
// the angle from atan2(k, g) to the edge's longitude, scaled by s over their length. Without a
// usable solution the answer is 0, which means no correction.
float solveProjectionAngle(const Project& p, float srcWidth, float a, float b, float c) {
  const float w = srcWidth;
  const float x = 0.0f;
  const float y = std::trunc(p.offset_height);
  const float hi = std::trunc(p.max_height_range);
  Angles edge;
  switch (static_cast<int>(p.projectType)) {
    case 0:
      edge = {(x - w / 2.0f) * p.angle, (y - hi / 2.0f) * p.angle};
      break;
    case 1:
      edge = {(x - w / 2.0f) * p.angle, std::atan((y - hi / 2.0f) * p.angle)};
      break;
    case 2:
      edge = paniniInverse((x - w / 2.0f) / (w / 4.0f), (y - hi / 2.0f) / (w / 4.0f));
      break;
    default:
      break;
  }
  const float g = std::cos(b + kHalfPi) * std::sin(c) + std::cos(c) * std::cos(a) * std::sin(b + kHalfPi);
  const float k = std::sin(a) * std::sin(b + kHalfPi);
  const float s = std::sin(edge.latitude + kHalfPi);
  const float denominator = g * g + k * k;
  if (!(denominator > 0.0f)) return 0.0f;
  const float value = (std::sin(edge.longitude) * s * g - std::cos(edge.longitude) * s * k) / denominator;
  if (!std::isfinite(value) || value < -1.0f || value > 1.0f) return 0.0f;
  return std::asin(value);
}

}  // namespace projection

Project computeProject(const RoiProperty& d, const RoiProperty& s, const ProjectionContext& context) {
  using namespace projection;
  const Projection& camera = context.projection;
  const float w = static_cast<float>(context.srcWidth);
  const float srcHeight = static_cast<float>(context.srcHeight);
  const float hfov = camera.hfov * kDegree;
  const float vfov = camera.vfov * kDegree;

  Project result = Project::ZeroWithIdentity();
  if (camera.type == ProjectionType::normal) {
    result.projectType = 0.0f;
    result.activate = true;
    result.projection_hfov_max = kSpan120;
    result.camera_hfov = hfov;
    result.camera_vfov = vfov;
  } else {
    const int selected = context.verticalFov == VerticalFovMode::top   ? context.fov1Value
                         : context.verticalFov == VerticalFovMode::mid ? context.fov2Value
                                                                       : context.fov3Value;
    const bool oldApi = context.apiVersion <= 6;
    float fullHeight = 0.0f;
    switch (camera.type) {
      case ProjectionType::cylinder:
        // On a cylinder rows follow the tangent of the latitude: 90 by 180 degrees at w = 3840
        // gives 7680 / pi, floored to 2444.
        fullHeight = oldApi ? 1584.0f
                            : std::floor(std::tan(camera.max_vfov / 2.0f * kDegree) * 2.0f * w /
                                         (camera.max_hfov * kDegree));
        break;
      case ProjectionType::eqt:
        fullHeight = oldApi ? (context.is360Camera ? 960.0f : 1920.0f)
                            : std::floor(w / camera.max_hfov * camera.max_vfov);
        break;
      default: {
        const float maxH = camera.max_hfov * kDegree;
        const float maxV = camera.max_vfov * kDegree;
        fullHeight = oldApi ? 1920.0f
                            : ((std::tan(maxV / 2.0f) + 1.0f) * maxV * static_cast<float>(camera.width)) /
                                  (maxH * (std::sin(maxH / 2.0f) / (std::cos(maxH / 2.0f) + 1.0f) + 1.0f));
        break;
      }
    }
    // Converting a float outside the range of int is undefined, so this test must come before the
    // cast.
    if (!std::isfinite(fullHeight) || std::fabs(fullHeight) > 1e8f) return Project::ZeroWithIdentity();
    const int diff = static_cast<int>(fullHeight) - context.srcHeight;
    // Integer division: a full height of 1921 over 1080 source rows gives diff 841, half 420 and
    // offsets 0, 420 or 840. When two modes share a value, the earlier comparison below wins.
    const int half = diff / 2;
    int offset = 0;
    if (selected == context.fov1Value)
      offset = 0;
    else if (selected == context.fov2Value)
      offset = half;
    else if (selected == context.fov3Value)
      offset = 2 * half;
    const float offsetHeight = static_cast<float>(offset);

    Project p = Project::ZeroWithIdentity();
    p.projectType = static_cast<float>(static_cast<int>(camera.type));
    p.angle = camera.type == ProjectionType::panini ? 0.0f : hfov / w;
    p.max_height_range = fullHeight;
    p.offset_height = offsetHeight;
    const float cx = s.x + s.width / 2.0f;
    const float cy = s.y + offsetHeight + s.height / 2.0f;

    float roiHfov = hfov * s.width / w;
    // Panini columns are not evenly spaced in angle, so the width is measured between the region's
    // two side edges instead of taken as a share of hfov.
    if (camera.type == ProjectionType::panini)
      roiHfov = std::fabs(pointToAngles(p, w, cx + s.width / 2.0f, cy).longitude -
                          pointToAngles(p, w, cx - s.width / 2.0f, cy).longitude);
    // roiR is the viewing distance, in output pixels, at which d.width fills roiHfov: 640 pixels
    // over 45 degrees give about 772.5, and a height of 360 then spans about 26.2 degrees.
    const float roiR = (d.width / 2.0f) / std::tan(roiHfov / 2.0f);
    const float roiVfov = 2.0f * std::atan(d.height / (2.0f * roiR));
    p.roi_r = roiR;

    const Angles centre = pointToAngles(p, w, cx, cy);
    // This rotation serves the edge tests only; the final one is built from lonF and latF after
    // they have been limited.
    const Matrix3 r = rotationMatrix(centre.longitude, centre.latitude);
    const float latTop = pointToAngles(p, w, w / 2.0f, offsetHeight).latitude;
    const float latBottom = pointToAngles(p, w, w / 2.0f, srcHeight + offsetHeight).latitude;
    const float latMid = (latTop + latBottom) / 2.0f;

    float lonF = centre.longitude;
    float latF = centre.latitude;
    const float midX = d.x + d.width / 2.0f;
    auto topTest = [&] { return anglesToPoint(p, r, w, srcHeight, midX, d.y, d); };
    auto bottomTest = [&] { return anglesToPoint(p, r, w, srcHeight, midX, d.y + d.height, d); };
    // Puts the region's top edge on the strip's first row by aiming half of roiVfov below it. If
    // the bottom would then pass latBottom, the region is centred on latMid instead.
    auto fitTop = [&](const MappedPoint& top) {
      const Angles t = pointToAngles(p, w, top.x, offsetHeight);
      latF = t.latitude + roiVfov > latBottom ? latMid : t.latitude + roiVfov / 2.0f;
      lonF = t.longitude;
    };
    auto fitBottom = [&](const MappedPoint& bottom) {
      const Angles b = pointToAngles(p, w, bottom.x, srcHeight + offsetHeight);
      latF = latTop > b.latitude - roiVfov ? latMid : b.latitude - roiVfov / 2.0f;
      lonF = b.longitude;
    };
    const float stripMiddle = srcHeight / 2.0f + offsetHeight;
    if (camera.type == ProjectionType::cylinder) {
      const MappedPoint top = topTest();
      if (top.outside) {
        if (top.y < 0.0f) fitTop(top);
      } else {
        const MappedPoint bottom = bottomTest();
        if (bottom.outside && bottom.y > srcHeight) fitBottom(bottom);
      }
    } else if (camera.type == ProjectionType::panini) {
      if (cy < stripMiddle) {
        const MappedPoint top = topTest();
        if (top.outside && top.y < 0.0f) fitTop(top);
      } else if (cy > stripMiddle) {
        const MappedPoint bottom = bottomTest();
        if (bottom.outside && bottom.y > srcHeight) fitBottom(bottom);
      }
    } else {
      // Here the aim moves even when the edge lies inside: the edge's own row, limited to the
      // strip, becomes the anchor. A top.y of -30 counts as 0, while 50 stays 50. A region centred
      // exactly on stripMiddle keeps its aim.
      if (cy < stripMiddle) {
        const MappedPoint top = topTest();
        const Angles t = pointToAngles(p, w, top.x, std::max(0.0f, top.y) + offsetHeight);
        lonF = t.longitude;
        latF = t.latitude + roiVfov <= latBottom ? t.latitude + roiVfov / 2.0f : latMid;
      } else if (cy > stripMiddle) {
        const MappedPoint bottom = bottomTest();
        const Angles b = pointToAngles(p, w, bottom.x, std::min(srcHeight, bottom.y) + offsetHeight);
        lonF = b.longitude;
        latF = latTop <= b.latitude - roiVfov ? b.latitude - roiVfov / 2.0f : latMid;
      }
    }

    if (!context.is360Camera) {
      // With half 0 every mode starts the strip at row 0, the top mode's place.
      const int modeIndex = half != 0 ? offset / half : 0;
      // theta adjusts the side limits below. The first mode measures it at half of roiVfov above
      // the ray's centre, the last at half below, and the middle one at latF plus the angle of
      // three columns.
      float theta = 0.0f;
      if (modeIndex == 0) {
        theta = solveProjectionAngle(p, w, -hfov / 2.0f, -roiVfov / 2.0f, latF);
      } else if (modeIndex == 2) {
        theta = solveProjectionAngle(p, w, -hfov / 2.0f, roiVfov / 2.0f, latF);
      } else {
        theta = solveProjectionAngle(p, w, -hfov / 2.0f, latF, latF) + 3.0f * hfov / w;
      }
      // With hfov 180, roiHfov 45 and theta 0 degrees, a lonF of -80 would reach -102.5, so it
      // moves to -67.5 and the region's left edge meets the border at -90.
      if (cx < w / 2.0f && lonF - roiHfov / 2.0f - theta < -hfov / 2.0f)
        lonF = -hfov / 2.0f + roiHfov / 2.0f + theta;
      else if (cx > w / 2.0f && roiHfov / 2.0f + lonF + theta > hfov / 2.0f)
        lonF = hfov / 2.0f - roiHfov / 2.0f - theta;
    }

    result.projectType = p.projectType;
    result.activate = true;
    result.angle = p.angle;
    if (camera.type == ProjectionType::panini) {
      const float w120 = w * kSpan120 / hfov / 2.0f;
      result.projection_hfov_max =
          pointToAngles(p, w, cx + w120, cy).longitude - pointToAngles(p, w, cx - w120, cy).longitude;
    } else {
      result.projection_hfov_max = kSpan120;
    }
    result.max_height_range = fullHeight;
    result.offset_height = offsetHeight;
    result.camera_hfov = hfov;
    result.camera_vfov = latBottom - latTop;
    result.roi_hfov = roiHfov;
    result.roi_vfov = roiVfov;
    result.roi_r = roiR;
    result.matrix = rotationMatrix(lonF, latF);
  }

  // Half the rows the camera's vertical view fills at radius roi_r. For 60 degrees and a radius of
  // 500 that is 288; with d centred on row 360 of a 720-row drawable, the rows run from 72 to 648.
  const float halfRows = std::floor(std::tan(result.camera_vfov / 2.0f) * result.roi_r);
  if (!std::isfinite(halfRows) || std::fabs(halfRows) > 1e7f) return Project::ZeroWithIdentity();
  int h = static_cast<int>(halfRows);
  if (h % 2 != 0) h -= 1;
  if (2.0f * static_cast<float>(h) < context.drawableHeight) {
    const float centreRow = d.y + d.height / 2.0f;
    if (!std::isfinite(centreRow) || std::fabs(centreRow) > 1e7f) return Project::ZeroWithIdentity();
    const int m = static_cast<int>(centreRow);
    result.upper_y = static_cast<float>(m - h);
    result.bottom_y = static_cast<float>(m + h);
  } else {
    result.upper_y = 0.0f;
    result.bottom_y = std::trunc(context.drawableHeight);
  }
  if (!projection::AllFinite(result)) return Project::ZeroWithIdentity();
  return result;
}
