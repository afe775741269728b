#pragma once

#include <vector>

#include "KetrelTypes.h"

// Geometry steps of the detector worker, kept apart from its thread so they can be checked
// on their own.

// Larger of the intersection's share of either rect's truncated area; 0 when the rects do
// not touch or either truncated area is 0.
float _calc_intersection_percent(const rect& a, const rect& b);

// Removes duplicates that the 360-degree widening produced: working coordinates, where the
// first 160 columns are repeated at 1760 to 1919. Of a duplicate pair the smaller rect goes
// (the earlier one on equal areas).
void _remove_redundant_rect(std::vector<rect>& rects);

// Queue positions whose frames the refinement tracks through: all when n <= cap, else the
// first, an even spread and the last, never more than cap.
std::vector<int> _extract_frame_vector(int n, int cap);

inline constexpr int kSeamStripWidth = 160;
inline constexpr int kSeamWorkingWidth = 1760;
