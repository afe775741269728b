#pragma once

#include "SaturatingCast.h"

#include "KetrelTypes.h"

// Region arithmetic in source-panorama pixels. W and H are the source size; in a 360-degree
// source x wraps around, so a rectangle may reach past the right edge and continue at the left.
namespace rect_geometry {

// Enlarges r about its centre by ratio (0: min_side alone), to at least min_side on each side
// and an even size, then moves it inside the source (wrapping x when is_360). Keeps the id.
void validateRectSize(rect& r, int W, int H, int min_side, float ratio, bool is_360);

// Intersection over union of a and b; 0 when they do not overlap (touching edges do not).
float GetRectOverlapRatio(const rect& a, const rect& b);

// Whether (px, py) lies in g, edges included; a g that reaches past the right edge of a W-wide
// source also holds the points at the left end that it covers.
bool ContainsPoint(const rect& g, float px, float py, int W);

// Whether the centre of e lies inside g on both axes.
bool CentreLiesIn(const rect& e, const rect& g);

}  // namespace rect_geometry
