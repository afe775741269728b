/*
 * Converts between picture positions, viewing angles and source panorama pixels. UVtoL and LtoUV
 * translate between pixels and angles according to the record's kind. GetSrcXYfromDstUV chains the
 * whole path: output pixel to angles, to a unit direction, through the record's rotation, and back
 * to angles that become a panorama position. The functions share no state, so the record must be
 * filled in, rotation included, before the call.
 */
#include "LayoutHandler/PaniniProjection.h"

#include <cmath>

namespace {

constexpr float kHalfPi = 1.5707965f;
constexpr float kPi = 3.141593f;
constexpr float kTiny = 1.0f / 8388608.0f;  // 2^-23

// Unit viewing direction of (lon, lat): x right, y down, z forward.
void Direction(float lon, float lat, float v[3]) {
  v[0] = std::cos(lat) * std::sin(lon);
  v[1] = std::sin(lat);
  v[2] = std::cos(lat) * std::cos(lon);
}

void Rotate(const float m[9], const float in[3], float out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = m[3 * r] * in[0] + m[3 * r + 1] * in[1] + m[3 * r + 2] * in[2];
}

}  // namespace

bool panini_general_toPlane(float lon, float lat, float& x, float& y, float d, float top, float bottom) {
  if (d < 0.0f) return false;
  const float c = std::cos(lon);
  // With d = 0 this is 1 / cos(lon), so x becomes tan(lon), the rectilinear case; a larger d
  // squeezes the sides. For d = 1 and lon = 60 degrees, k is 1.333 and x is 1.155.
  const float k = (1.0f + d) / (c + d);
  x = k * std::sin(lon);
  y = k * std::tan(lat);
  const float t = lat < 0.0f ? top : bottom;
  // A negative correction scales y by a factor that depends on lon, and a positive one blends y
  // towards y / |cos(lon)|. panini_general_toSphere divides by the same factors, so change both
  // together.
  if (t < 0.0f) {
    y = ((2.0f * d / (1.0f + d)) * t * (std::cos(0.92f * lon) - 1.0f) + 1.0f) * y;
  } else if (t > 0.0f) {
    const float ac = std::fabs(c);
    const float q = ac <= kTiny ? ac : y / ac;
    y = y + t * (q - y);
  }
  return true;
}

bool panini_general_toSphere(float& lon, float& lat, float x, float y, float d, float top, float bottom) {
  if (d < 0.0f) return false;
  float k = 1.0f, cx = 1.0f;
  lon = 0.0f;
  if (x != 0.0f) {
    const float q = std::fabs(x) / (d + 1.0f);
    const float g = q * q;
    // Solves sin(lon) = q * (cos(lon) + d) as a quadratic in cos(lon) and takes the larger root.
    // For d = 1 and x = 1, g is 0.25, disc 1, cx 0.6 and k 0.8, so lon is about 53.1 degrees. A
    // negative disc means no angle reaches this x; lon is then already 0 and lat untouched.
    const float disc = g * g * d * d - (g * d * d - 1.0f) * (1.0f + g);
    if (disc < 0.0f) return false;
    cx = (std::sqrt(disc) - g * d) / (1.0f + g);
    k = (cx + d) / (d + 1.0f);
    lon = std::atan2(x * k, cx);
  }
  // This first value settles the sign that selects the correction, and it stands as the result
  // when that correction is zero.
  lat = std::atan(k * y);
  const float t = lat < 0.0f ? top : bottom;
  if (t > 0.0f) {
    const float acx = std::fabs(cx);
    const float h = 1.0f - t + (acx <= kTiny ? acx : t / acx);
    lat = std::fabs(h) < kTiny ? 0.0f : std::atan(k * y / h);
  } else if (t < 0.0f) {
    lat = std::atan(k * y / ((2.0f * d / (d + 1.0f)) * t * (std::cos(0.92f * lon) - 1.0f) + 1.0f));
  }
  return true;
}

void LtoEulerAngles(float lon, float lat, float& yaw, float& pitch) {
  // Since cos(lat + pi/2) is -sin(lat), pitch equals lat within a quarter turn either way, and yaw
  // is lon wrapped to -pi..pi: 270 degrees becomes -90.
  pitch = std::asin(-std::cos(lat + kHalfPi));
  const float s = std::sin(lat + kHalfPi);
  yaw = std::atan2(std::sin(lon) * s, std::cos(lon) * s);
}

// The product Rz(a) * Ry(b), stored row by row: a vector is turned by b about the y axis first,
// then by a about the z axis.
void GenerateRotationMatrix(float a, float b, float m[9]) {
  const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
  const float values[9] = {ca * cb, -sa, ca * sb, cb * sa, ca, sa * sb, -sb, 0.0f, cb};
  for (int i = 0; i < 9; ++i) m[i] = values[i];
}

void GetRotationMatrixFromUV(float m[9], float lon, float lat) {
  float yaw = 0.0f, pitch = 0.0f;
  LtoEulerAngles(lon, lat, yaw, pitch);
  GenerateRotationMatrix(yaw, pitch, m);
}

bool UVtoL(const ProjectionRecord& r, float u, float v, float& lon, float& lat) {
  const float du = u - r.width / 2.0f;
  const float dv = v - r.height / 2.0f;
  switch (r.kind) {
    case 0:
      lon = du * r.factor;
      lat = dv * r.factor;
      return true;
    case 1:
      lon = du * r.factor;
      lat = std::atan(dv * r.factor);
      return true;
    case 2:
      if (r.width <= 0.0f) return false;
      // One plane unit is a quarter of the width, so the picture's edge lies at x = 2, which is 90
      // degrees for d = 1; the full width spans 180 degrees.
      return panini_general_toSphere(lon, lat, du / (r.width / 4.0f), dv / (r.width / 4.0f), 1.0f, -0.05f, -0.05f);
    default:
      return false;
  }
}

bool LtoUV(const ProjectionRecord& r, float lon, float lat, float& u, float& v) {
  float vp = 0.0f;
  switch (r.kind) {
    case 0:
      if (r.factor == 0.0f) return false;
      u = r.width / 2.0f + lon / r.factor;
      vp = lat / r.factor;
      break;
    case 1:
      if (r.factor == 0.0f) return false;
      u = r.width / 2.0f + lon / r.factor;
      vp = std::tan(lat) / r.factor;
      break;
    case 2: {
      const float k = 2.0f / (std::cos(lon) + 1.0f);
      u = r.width / 2.0f + std::sin(lon) * k * r.width / 4.0f;
      vp = std::tan(lat) * k * ((std::cos(0.92f * lon) - 1.0f) * (-0.05f) + 1.0f) * r.width / 4.0f;
      break;
    }
    default:
      return false;
  }
  v = r.height / 2.0f + vp - r.shift;
  return true;
}

float GetHFovFromPanini(const ProjectionRecord& record, float u1, float u2) {
  // The zeros matter: a conversion that UVtoL refuses counts as angle 0, so an unknown kind yields
  // 0.
  float lon1 = 0, lat1 = 0, lon2 = 0, lat2 = 0;
  UVtoL(record, u1, record.height / 2.0f, lon1, lat1);
  UVtoL(record, u2, record.height / 2.0f, lon2, lat2);
  return std::fabs(lon1 - lon2);
}

float GetVFovFromPanini(float x, float y1, float y2) {
  float lon1 = 0, lat1 = 0, lon2 = 0, lat2 = 0;
  panini_general_toSphere(lon1, lat1, x, y1, 1.0f, -0.05f, -0.05f);
  panini_general_toSphere(lon2, lat2, x, y2, 1.0f, -0.05f, -0.05f);
  return std::fabs(lat1 - lat2);
}

int GetMaxHeightFromPanini(int width, int hfov, int vfov) {
  if (hfov == 0 || width <= 0) return 0;
  const int n = width * vfov / hfov;
  // The halving is an integer division, so a vfov of 45 uses 22 degrees.
  const float e = std::tan(static_cast<float>(vfov / 2) * kPi / 180.0f);
  float x = 0.0f, y = 0.0f;
  panini_general_toPlane(static_cast<float>(hfov) / 2.0f * kPi / 180.0f, 0.0f, x, y, 1.0f, -0.05f, -0.05f);
  const float f = (x + 2.0f) * static_cast<float>(width) / 4.0f;
  // For width 1920, hfov 180 and vfov 90, n is 960, e about 1 and f about 1920, which gives 960.
  int result = static_cast<int>((e + 1.0f) * static_cast<float>(n) / 2.0f * static_cast<float>(width) / f);
  if (result % 2 != 0) result += 1;
  return result;
}

bool GetSrcXYfromDstUV(const ProjectionRecord& record, float& x, float& y, float u, float v) {
  float lon = 0.0f, lat = 0.0f;
  if (!UVtoL(record, u, v, lon, lat)) return true;
  float dir[3], rotated[3];
  Direction(lon, lat, dir);
  Rotate(record.rotation, dir, rotated);
  const float src_lon = std::atan2(rotated[0], rotated[2]);
  // Rounding can push the component slightly past 1, where asin would return NaN.
  const float src_lat = std::asin(std::fmax(-1.0f, std::fmin(1.0f, rotated[1])));
  const float pixels_per_radian = record.src_width / (2.0f * kPi);
  x = record.src_width / 2.0f + src_lon * pixels_per_radian;
  y = record.src_height / 2.0f + src_lat * pixels_per_radian;
  // Written as a negated test so that a NaN position also counts as outside.
  return !(x >= 0.0f && x < record.src_width && y >= 0.0f && y < record.src_height);
}

float get_yaw(const ProjectionRecord& record, float u, float v, float pitch) {
  float lon = 0.0f, lat = 0.0f;
  if (!UVtoL(record, u, v, lon, lat)) return 0.0f;
  // Tilt about the horizontal axis, then read the horizontal angle of the tilted direction.
  const float cl = std::cos(lat), sl = std::sin(lat), cp = std::cos(pitch), sp = std::sin(pitch);
  const float dx = cl * std::sin(lon);
  const float dz = cl * std::cos(lon) * cp - sl * sp;
  const float horizontal = std::sqrt(dx * dx + dz * dz);
  if (horizontal <= kTiny) return 0.0f;
  const float yaw = std::asin(std::fmax(-1.0f, std::fmin(1.0f, dx / horizontal)));
  // asin covers only the front half, so directions behind the viewer are folded back: dx 0.5 with
  // dz -0.866 gives 30 degrees, returned as 150.
  return dz < 0.0f ? (dx >= 0.0f ? kPi - yaw : -kPi - yaw) : yaw;
}
