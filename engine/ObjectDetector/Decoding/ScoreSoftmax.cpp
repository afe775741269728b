/*
 * Tells whether two-class scores are already probabilities, and provides the softmax for raw ones.
 */
#include "ObjectDetector/Decoding/ScoreSoftmax.h"

#include <algorithm>
#include <cmath>

namespace ketrel::decoding {

bool ArePairProbabilities(std::span<const float> pairs, float tolerance) {
  if (pairs.size() % 2 != 0) return false;
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    const float a = pairs[i];
    const float b = pairs[i + 1];
    // Written as a negated range test so that a NaN fails it too.
    if (!(a >= 0.0f && a <= 1.0f && b >= 0.0f && b <= 1.0f)) return false;
    if (std::fabs(a + b - 1.0f) > tolerance) return false;
  }
  return true;
}

void SoftmaxPairs(std::span<const float> raw, std::vector<float>& probabilities) {
  if (probabilities.size() != raw.size()) probabilities.resize(raw.size());
  for (size_t i = 0; i + 1 < raw.size(); i += 2) {
    // Shifted by the larger value so that large logits cannot overflow exp.
    const float top = std::max(raw[i], raw[i + 1]);
    // The larger value becomes exp(0) = 1, so the sum is at least 1 and the division is sound: raw
    // 1000 and 998 give 1 and 0.135, hence 0.881 and 0.119.
    const float e0 = std::exp(raw[i] - top);
    const float e1 = std::exp(raw[i + 1] - top);
    const float sum = e0 + e1;
    probabilities[i] = e0 / sum;
    probabilities[i + 1] = e1 / sum;
  }
}

}  // namespace ketrel::decoding
