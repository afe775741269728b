/*
 * Lays a fixed grid of priors over the input and turns the network's deltas against them into
 * pixel boxes. DecodePriorBoxes pairs scores, deltas and priors by index alone, so the loop order
 * in gen_PriorBox must match the network's output order. Both need the same W and H, since priors
 * are divided by them and boxes multiplied back.
 */
#include "ObjectDetector/Decoding/PriorBoxDecoding.h"

#include <array>
#include <cmath>

namespace ketrel::decoding {

namespace {

struct PriorLevel {
  int step;
  std::array<int, 2> sizes;
};
constexpr std::array<PriorLevel, 3> kLevels{{{8, {16, 32}}, {16, {64, 128}}, {32, {256, 512}}}};

constexpr float kCentreVariance = 0.1f;
constexpr float kSizeVariance = 0.2f;

}  // namespace

std::vector<float> gen_PriorBox(int W, int H) {
  std::vector<float> priors;
  if (W <= 0 || H <= 0) return priors;
  priors.reserve(static_cast<size_t>(PriorBoxCount(W, H)) * 4);
  for (const PriorLevel& level : kLevels) {
    const int s = level.step;
    // Integer division leaves a partial cell at the far edge without priors: H = 100 at step 32
    // gives 3 rows.
    for (int i = 0; i < H / s; ++i) {
      for (int j = 0; j < W / s; ++j) {
        for (const int a : level.sizes) {
          priors.push_back(static_cast<float>((j + 0.5) * s / W));
          priors.push_back(static_cast<float>((i + 0.5) * s / H));
          priors.push_back(static_cast<float>(a) / static_cast<float>(W));
          priors.push_back(static_cast<float>(a) / static_cast<float>(H));
        }
      }
    }
  }
  return priors;
}

int PriorBoxCount(int W, int H) {
  if (W <= 0 || H <= 0) return 0;
  int count = 0;
  // The 2 stands for the two sizes per level and must follow kLevels. A 128 x 128 input gives 2 x
  // (256 + 64 + 16) = 672.
  for (const PriorLevel& level : kLevels) count += 2 * (H / level.step) * (W / level.step);
  return count;
}

void DecodePriorBoxes(std::span<const float> scores, std::span<const float> deltas,
                      std::span<const float> priors, int W, int H, float threshold,
                      std::vector<Bbox>& candidates) {
  const size_t n = priors.size() / 4;
  if (scores.size() < n * 2 || deltas.size() < n * 4) return;
  const float fw = static_cast<float>(W);
  const float fh = static_cast<float>(H);
  for (size_t j = 0; j < n; ++j) {
    const float score = scores[j * 2 + 1];
    // The negated form also skips a NaN score.
    if (!(score > threshold)) continue;
    const float* p = &priors[j * 4];
    const float* d = &deltas[j * 4];
    // Offsets are in tenths of the prior's size: d[0] = 1 with a prior width of 0.25 moves the
    // centre by 0.025.
    const float cx = d[0] * kCentreVariance * p[2] + p[0];
    const float cy = d[1] * kCentreVariance * p[3] + p[1];
    // The exponential keeps the size from going negative; a delta of 0 gives the prior's own
    // width.
    const float w = std::exp(d[2] * kSizeVariance) * p[2];
    const float h = std::exp(d[3] * kSizeVariance) * p[3];
    const float x1 = cx - w / 2.0f;
    const float y1 = cy - h / 2.0f;
    Bbox box;
    box.x1 = x1 * fw;
    box.y1 = y1 * fh;
    box.x2 = (x1 + w) * fw;
    box.y2 = (y1 + h) * fh;
    box.score = score;
    candidates.push_back(box);
  }
}

}  // namespace ketrel::decoding
