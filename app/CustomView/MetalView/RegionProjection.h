#pragma once

#include <cstdint>
#include <utility>

#include "Extensions/CameraProjection.h"
#include "compute/LayoutRecords.h"

// The virtual pinhole camera of a projected output region (focus and picture-in-picture
// regions of the output picture): pure functions of the region's destination and source
// entries and of the camera's projection state.


// What computeProject reads besides the two entries: the layout view's source and drawable
// sizes, the camera state and the field-of-view settings.
struct ProjectionContext {
  int srcWidth = 0;
  int srcHeight = 0;
  float drawableWidth = 1280.0f;
  float drawableHeight = 720.0f;
  Projection projection;
  VerticalFovMode verticalFov = VerticalFovMode::top;
  bool is360Camera = true;
  int fov1Value = 0;
  int fov2Value = 0;
  int fov3Value = 0;
  std::uint16_t apiVersion = 0;
};

struct Angles {
  float longitude = 0.0f;
  float latitude = 0.0f;
};

struct MappedPoint {
  bool outside = false;
  float x = 0.0f;
  float y = 0.0f;
};

using Matrix3 = std::array<std::array<float, 4>, 3>;  // columns, as in Project::matrix

namespace projection {

inline constexpr float kPi = 3.1415925f;
inline constexpr float kHalfPi = 1.5707963f;
inline constexpr float kDegree = kPi / 180.0f;
inline constexpr float kSpan120 = 2.0943952f;

// Panorama point to viewing angles; srcWidth is the panorama width, p.max_height_range the full
// picture height.
Angles pointToAngles(const Project& p, float srcWidth, float x, float y);
// Panini plane point to angles (distance 1, squeeze -0.05); (0, 0) when the root is negative.
Angles paniniInverse(float u, float v);
// The rotation that turns the virtual camera's axis towards (longitude, latitude).
Matrix3 rotationMatrix(float longitude, float latitude);
// Output pixel to panorama point through the virtual camera (strip rows: y excludes the offset).
MappedPoint anglesToPoint(const Project& p, const Matrix3& r, float srcWidth, float srcHeight, float u, float v,
                          const RoiProperty& dst);
// Edge angle for cameras narrower than 360 degrees; 0 when the equation has no solution.
float solveProjectionAngle(const Project& p, float srcWidth, float a, float b, float c);

}  // namespace projection

// The projection record of a region. A region whose values are not finite (zero size, zero
// field of view) gets a zero record with the identity matrix, which the kernel draws flat.
Project computeProject(const RoiProperty& dst, const RoiProperty& src, const ProjectionContext& context);
