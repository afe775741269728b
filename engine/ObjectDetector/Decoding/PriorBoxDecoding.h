#pragma once

#include <span>
#include <vector>

#include "ObjectDetector/Decoding/Bbox.h"

namespace ketrel::decoding {

// Prior boxes of the single-shot layout: levels with steps 8, 16, 32 and two anchor sizes each
// (16, 32), (64, 128), (256, 512); order level, row, column, size. Four floats per prior:
// centre x, centre y, width, height, normalised by W or H.
std::vector<float> gen_PriorBox(int W, int H);

// Number of priors gen_PriorBox(W, H) produces.
int PriorBoxCount(int W, int H);

// Decodes per-prior deltas (dx, dy, dw, dh; variances 0.1 and 0.2) and two-class scores
// (background, face). Appends, in prior order, every prior whose face score is strictly above
// `threshold` as an unclipped box in input pixels with its score (area left 0).
void DecodePriorBoxes(std::span<const float> scores, std::span<const float> deltas,
                      std::span<const float> priors, int W, int H, float threshold,
                      std::vector<Bbox>& candidates);

}  // namespace ketrel::decoding
