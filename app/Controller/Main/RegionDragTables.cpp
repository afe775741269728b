/*
 * Computes the rectangle a drag yields, keeping no state of its own. Regions resize freely on each
 * axis, while the focus rectangle derives one side from the other through its aspect; a last
 * function expresses that rectangle relative to the camera frame. A drag state without a case
 * changes nothing but still passes through the size limits.
 */
#include "RegionDragTables.h"

#include <algorithm>

EditRect RegionDragRect(MouseState state, const EditRect& r, double dx, double dy) {
  const double m = kMinRegionSide;
  const double w = r.width, h = r.height;
  // Stops the moving edge m short of the fixed one. With x 100, width 400 and dx 200, the left
  // edge goes to min(300, 180) = 180; the width of 200 is raised to 320 below, so the right edge
  // stays at 500.
  const double movedLeft = std::min(r.minX() + dx, r.maxX() - m);
  const double movedTop = std::min(r.minY() + dy, r.maxY() - m);
  EditRect out = r;
  switch (state) {
    case MouseState::anyDrag: out = {r.minX() + dx, r.minY() + dy, w, h}; break;
    case MouseState::dragTop: out = {r.minX(), movedTop, w, h - dy}; break;
    case MouseState::dragBottom: out = {r.minX(), r.minY(), w, std::max(m, h + dy)}; break;
    case MouseState::dragLeft: out = {movedLeft, r.minY(), w - dx, h}; break;
    case MouseState::dragRight: out = {r.minX(), r.minY(), std::max(m, w + dx), h}; break;
    case MouseState::dragLeftTop: out = {movedLeft, movedTop, w - dx, h - dy}; break;
    case MouseState::dragLeftBottom: out = {movedLeft, r.minY(), w - dx, std::max(m, h + dy)}; break;
    case MouseState::dragRightTop: out = {r.minX(), movedTop, std::max(m, w + dx), h - dy}; break;
    case MouseState::dragRightBottom: out = {r.minX(), r.minY(), std::max(m, w + dx), std::max(m, h + dy)}; break;
    default: break;
  }
  // Completes the left and top cases, where w - dx and h - dy can fall below the minimum or even
  // below zero.
  out.width = std::max(out.width, m);
  out.height = std::max(out.height, m);
  return out;
}

EditRect FocusDragRect(MouseState state, const EditRect& r, double dx, double dy, double aspect, double cameraWidth,
                       double cameraHeight) {
  const double w = r.width, h = r.height;
  EditRect out = r;
  // Height leads, width follows and x recentres. Example: 640 x 360 at aspect 0.5625 with the top
  // edge dragged down 90 gives height 270, width 480, and x moves right by 80.
  const auto byHeight = [&](double h1) {
    out.width = std::max(kMinFocusWidth, h1 / aspect);
    out.height = std::max(kMinFocusHeight, h1);
    out.x = r.minX() - (out.width - w) / 2;
  };
  const auto byWidth = [&](double w1) {
    out.width = std::max(kMinFocusWidth, w1);
    out.height = std::max(kMinFocusHeight, aspect * w1);
  };
  switch (state) {
    case MouseState::anyDrag: out = {r.minX() + dx, r.minY() + dy, w, h}; break;
    case MouseState::dragTop: byHeight(h - dy); out.y = r.maxY() - out.height; break;
    case MouseState::dragBottom: byHeight(h + dy); out.y = r.minY(); break;
    case MouseState::dragLeft:
      byWidth(w - dx);
      // Uses the width after its minimum was applied; with w - dx instead, the right edge would
      // slip once the width stops at 320.
      out.x = r.maxX() - out.width;
      out.y = r.minY() - (out.height - h) / 2;
      break;
    case MouseState::dragRight:
      byWidth(w + dx);
      out.x = r.minX();
      out.y = r.minY() - (out.height - h) / 2;
      break;
    case MouseState::dragLeftTop:
      byWidth(w - dx);
      out.x = r.maxX() - out.width;
      out.y = r.maxY() - out.height;
      break;
    case MouseState::dragLeftBottom:
      byWidth(w - dx);
      out.x = r.maxX() - out.width;
      out.y = r.minY();
      break;
    case MouseState::dragRightTop:
      byWidth(w + dx);
      out.x = r.minX();
      out.y = r.maxY() - out.height;
      break;
    case MouseState::dragRightBottom:
      byWidth(w + dx);
      out.x = r.minX();
      out.y = r.minY();
      break;
    default: break;
  }
  // std::clamp needs an upper bound not below the lower one, so the camera size must not be
  // negative.
  out.x = std::clamp(out.x, 0.0, cameraWidth);
  out.width = std::clamp(out.width, 0.0, cameraWidth);
  out.y = std::clamp(out.y, 0.0, cameraHeight);
  out.height = std::clamp(out.height, 0.0, cameraHeight);
  return out;
}

// Example: x 480, y 270, 200 x 100 in a 1920 x 1080 frame gives 0.25, 0.25, then 320 / 1920 and
// 180 / 1080, both about 0.167.
FocusFraction FocusRectFraction(const EditRect& rect, double cameraWidth, double cameraHeight) {
  const auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
  return {unit(rect.x / cameraWidth), unit(rect.y / cameraHeight),
          unit(std::max(rect.width, kMinFocusWidth) / cameraWidth),
          unit(std::max(rect.height, kMinFocusHeight) / cameraHeight)};
}
