#pragma once

#include "EditGeometry.h"
#include "MouseState.h"

// The rectangle a drag makes, computed afresh at every drag event from the rectangle held when
// the gesture began (r) and the pointer's displacement since the press (dx, dy), camera pixels.

// A region: an edge or corner moves that edge or corner, the opposite one stays, and neither side
// goes below kMinRegionSide; anyDrag moves it whole (the vision service wraps it across the seam).
// The result is what is sent: width and height already raised to the minimum.
inline constexpr double kMinRegionSide = 320;
EditRect RegionDragRect(MouseState state, const EditRect& r, double dx, double dy);

// The focus rectangle keeps its aspect (height / width): an edge keeps the opposite edge and
// centres the rectangle on the other axis, a corner keeps the opposite corner and follows the
// horizontal displacement only. Never narrower than kMinFocusWidth nor lower than kMinFocusHeight;
// then x and width are each limited to 0..cameraWidth, y and height to 0..cameraHeight.
inline constexpr double kMinFocusWidth = 320;
inline constexpr double kMinFocusHeight = 180;
EditRect FocusDragRect(MouseState state, const EditRect& r, double dx, double dy, double aspect, double cameraWidth,
                       double cameraHeight);

// A focus rectangle as fractions of the camera frame, each limited to 0..1 (the sides first raised
// to the minimum). The camera size must be positive.
struct FocusFraction {
  double x = 0, y = 0, w = 0, h = 0;
  bool operator==(const FocusFraction&) const = default;
};
FocusFraction FocusRectFraction(const EditRect& rect, double cameraWidth, double cameraHeight);
