#pragma once

#include <span>
#include <vector>

#include "ObjectDetector/Decoding/Bbox.h"

namespace ketrel::decoding {

// Limits shared by both network layouts.
struct BoxLimits {
  float score_threshold = 0.6f;  // a face scores strictly above it
  float min_area = 25.0f;        // square input pixels, strictly above
  float overlap_limit = 0.2f;    // suppression removes overlap ratios strictly above it
};

// Returns lo when v < lo, else min(hi, v). Requires hi >= lo.
float clip(float v, float lo, float hi);

// Clips a decoded box to the W x H input (x to [0, W-1], y to [0, H-1]), records its area and
// score, and appends it to `kept` when the area exceeds the limit.
void KeepClippedBox(float x1, float y1, float x2, float y2, float score, int W, int H,
                    float min_area, std::vector<Bbox>& kept);

// Orders decoded candidates by ascending score, clips each to the W x H input and keeps
// those whose clipped area exceeds `min_area`; the kept boxes stay in ascending score order.
std::vector<Bbox> KeepCandidates(std::span<const Bbox> candidates, int W, int H, float min_area);

// Indices of `boxes` by ascending score; equal scores keep their order.
std::vector<int> argsort(std::span<const Bbox> boxes);
// The same order over bare scores.
std::vector<int> argsort(std::span<const float> scores);

// I / (area_a + area_b - I) with the +1 inside the intersection only; a non-positive
// denominator (degenerate boxes) counts as full overlap.
float OverlapRatio(const Bbox& a, const Bbox& b);

// Greedy suppression: the highest score first (of equal scores the later entry), every box
// overlapping a chosen one by more than `overlap_limit` dropped. Output in selection order.
std::vector<Bbox> nms(std::span<const Bbox> boxes, float overlap_limit);

}  // namespace ketrel::decoding
