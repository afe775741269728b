/*
 * Tests a point against the four edges first and the body last, so a point inside but near a
 * border yields an edge or corner.
 */
#include "RegionHitTest.h"

MouseState HitTestRegionEdge(const EditRect& r, EditPoint p, double marginX, double marginY, double cameraWidth) {
  const auto within = [](double v, double edge, double margin) { return edge - margin <= v && v <= edge + margin; };
  const bool left = within(p.x, r.minX(), marginX);
  bool right = within(p.x, r.maxX(), marginX);
  EditRect wrapped = r;
  // With a panorama 1000 wide, a rectangle at x 900 and 200 wide ends at 1100, so its right edge
  // is also found at x 100 and its wrapped body spans 0 to 100.
  if (r.minX() + r.width > cameraWidth) {
    const double end = r.minX() + r.width - cameraWidth;
    right = right || within(p.x, end, marginX);
    wrapped = EditRect{0, r.minY(), end, r.height};
  }
  const bool top = within(p.y, r.minY(), marginY);
  const bool bottom = within(p.y, r.maxY(), marginY);

  if (left) return bottom ? MouseState::dragLeftBottom : top ? MouseState::dragLeftTop : MouseState::dragLeft;
  if (right) return bottom ? MouseState::dragRightBottom : top ? MouseState::dragRightTop : MouseState::dragRight;
  if (bottom) return MouseState::dragBottom;
  if (top) return MouseState::dragTop;
  if (r.contains(p) || wrapped.contains(p)) return MouseState::anyDrag;
  return MouseState::none;
}
