#pragma once

#include "KetrelLayoutTypes.h"

// Pure rect arithmetic of the layout engine. Weights are the share of the first (newer) value.
// The *360 forms blend across the seam of a panorama whose right edge continues at x 0.

// Every one of x, y, width and height differs by strictly less than t.
bool WithinTolerance(const rect& a, const rect& b, float t);
rect WeightedRect(const rect& a, const rect& b, float w);
rect WeightedRect360(rect a, rect b, float w, int period);
int WeightedValue(int a, int b, float w);
float WeightedValue(float a, float b, float w);
int WeightedValue360(int a, int b, float w, int period);
float WeightedValue360(float a, float b, float w, float period);
// Overlap length of the x (or y) intervals; 0 when they do not meet.
int IntersectionX(const rect& a, const rect& b);
int IntersectionY(const rect& a, const rect& b);
// Centre point (cx, cy, 1, 1, -1) of the 1-based cell `index` of a `count`-cell grid over area.
rect get_grid_mode_dst_start_position(int count, int index, int gap, rect area);
