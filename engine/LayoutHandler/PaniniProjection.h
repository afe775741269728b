#pragma once

// General Panini projection and the picture <-> angle conversions built on it. Angles are in
// radians, single precision. Nothing in the layout modes uses these yet.

// How a picture maps to viewing angles: 0 linear, 1 rectilinear (vertical), 2 Panini.
struct ProjectionRecord {
  int kind = 0;
  float width = 0.0f;   // picture width in pixels
  float height = 0.0f;  // picture height in pixels
  float shift = 0.0f;   // vertical shift of the picture, pixels
  float factor = 0.0f;  // angle per pixel (kinds 0 and 1)
  // Rotation applied to a viewing direction before it is looked up in the source, row by row.
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Source: an equirectangular panorama of this size covering 360 degrees across.
  float src_width = 0.0f;
  float src_height = 0.0f;
};

bool panini_general_toPlane(float lon, float lat, float& x, float& y, float d, float top, float bottom);
bool panini_general_toSphere(float& lon, float& lat, float x, float y, float d, float top, float bottom);
void LtoEulerAngles(float lon, float lat, float& yaw, float& pitch);
void GenerateRotationMatrix(float a, float b, float m[9]);
void GetRotationMatrixFromUV(float m[9], float lon, float lat);
bool UVtoL(const ProjectionRecord& record, float u, float v, float& lon, float& lat);
bool LtoUV(const ProjectionRecord& record, float lon, float lat, float& u, float& v);
// Horizontal angle between two columns of the picture (at its middle row).
float GetHFovFromPanini(const ProjectionRecord& record, float u1, float u2);
// Vertical angle between two rows at plane x, through the Panini inverse (d 1, corrections -0.05).
float GetVFovFromPanini(float x, float y1, float y2);
// Picture height, even, that a Panini view of `width` pixels needs for the given fields of view
// in degrees.
int GetMaxHeightFromPanini(int width, int hfov, int vfov);
// Source position of output pixel (u, v); true when it falls outside the source picture.
bool GetSrcXYfromDstUV(const ProjectionRecord& record, float& x, float& y, float u, float v);
// Yaw of picture point (u, v) after tilting the view by `pitch` (about the horizontal axis).
float get_yaw(const ProjectionRecord& record, float u, float v, float pitch);
