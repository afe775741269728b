#pragma once

#include "EditGeometry.h"
#include "MouseState.h"

// Which handle of rectangle r a point p falls on, in camera pixels. marginX and marginY are the
// edge margin on each side of an edge (5 points times the view's pixels-per-point);
// cameraWidth is the panorama's width: a rectangle whose right part runs over the 360-degree seam
// continues at the left border, and its right edge and wrapped body are found there.
// Left wins over right and bottom over top where the zones overlap. The top and bottom bands span
// the whole width. Outside every zone: none.
MouseState HitTestRegionEdge(const EditRect& r, EditPoint p, double marginX, double marginY, double cameraWidth);
