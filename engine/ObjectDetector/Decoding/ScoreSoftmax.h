#pragma once

#include <span>
#include <vector>

namespace ketrel::decoding {

// Whether two-class scores (background, face per box) are already probabilities: every value
// in [0, 1] and every pair summing to 1 within `tolerance`. An empty list counts as yes.
bool ArePairProbabilities(std::span<const float> pairs, float tolerance = 1e-3f);

// Softmax of each (background, face) pair of raw scores into `probabilities` (same length;
// resized only when the length changes).
void SoftmaxPairs(std::span<const float> raw, std::vector<float>& probabilities);

}  // namespace ketrel::decoding
