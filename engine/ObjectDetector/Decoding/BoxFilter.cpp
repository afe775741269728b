/*
 * Turns decoded boxes into the final picks in two passes. KeepCandidates sorts by score, clips
 * each box to the input and records its area; nms then walks a sorted index list from the best
 * score down and drops what overlaps a chosen box too much. The order matters, because the
 * decoders leave the area at 0 and OverlapRatio divides by the areas KeepClippedBox fills in.
 */
#include "ObjectDetector/Decoding/BoxFilter.h"

#include <algorithm>
#include <cassert>
#include <numeric>

namespace ketrel::decoding {

float clip(float v, float lo, float hi) {
  assert(hi >= lo);
  // A NaN fails this test, and std::min(hi, v) then gives hi, so the result still lies in range.
  if (v < lo) return lo;
  return std::min(hi, v);
}

void KeepClippedBox(float x1, float y1, float x2, float y2, float score, int W, int H,
                    float min_area, std::vector<Bbox>& kept) {
  const float max_x = static_cast<float>(W - 1);
  const float max_y = static_cast<float>(H - 1);
  Bbox box;
  box.x1 = clip(x1, 0.0f, max_x);
  box.y1 = clip(y1, 0.0f, max_y);
  box.x2 = clip(x2, 0.0f, max_x);
  box.y2 = clip(y2, 0.0f, max_y);
  box.area = (box.x2 - box.x1) * (box.y2 - box.y1);
  box.score = score;
  // A box wholly outside collapses here: with W = 128, x from 130 to 150 clips to 127 and 127,
  // area 0.
  if (box.area > min_area) kept.push_back(box);
}

std::vector<int> argsort(std::span<const Bbox> boxes) {
  std::vector<int> order(boxes.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return boxes[a].score < boxes[b].score; });
  return order;
}

std::vector<int> argsort(std::span<const float> scores) {
  std::vector<int> order(scores.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return scores[a] < scores[b]; });
  return order;
}

std::vector<Bbox> KeepCandidates(std::span<const Bbox> candidates, int W, int H, float min_area) {
  std::vector<Bbox> kept;
  kept.reserve(candidates.size());
  for (const int i : argsort(candidates)) {
    const Bbox& c = candidates[i];
    KeepClippedBox(c.x1, c.y1, c.x2, c.y2, c.score, W, H, min_area, kept);
  }
  return kept;
}

float OverlapRatio(const Bbox& a, const Bbox& b) {
  // The ratio can pass 1: two equal boxes from 0 to 10 have area 100 each but intersect in 11 x 11
  // = 121, giving 121 / 79.
  const float iw = std::max(0.0f, std::min(a.x2, b.x2) - std::max(a.x1, b.x1) + 1.0f);
  const float ih = std::max(0.0f, std::min(a.y2, b.y2) - std::max(a.y1, b.y1) + 1.0f);
  const float inter = iw * ih;
  const float denominator = a.area + b.area - inter;
  if (denominator <= 0.0f) return 1.0f;
  return inter / denominator;
}

std::vector<Bbox> nms(std::span<const Bbox> boxes, float overlap_limit) {
  // Ascending stable order: walking it from the back ranks a later entry of equal score first.
  const std::vector<int> order = argsort(boxes);
  std::vector<bool> removed(order.size(), false);
  std::vector<Bbox> selected;
  for (int rank = static_cast<int>(order.size()) - 1; rank >= 0; --rank) {
    if (removed[rank]) continue;
    const Bbox& best = boxes[order[rank]];
    selected.push_back(best);
    for (int other = rank - 1; other >= 0; --other) {
      // Flags are indexed by rank, not by box index. A removed box is skipped by the outer loop,
      // so it suppresses nothing itself.
      if (!removed[other] && OverlapRatio(best, boxes[order[other]]) > overlap_limit) removed[other] = true;
    }
  }
  return selected;
}

}  // namespace ketrel::decoding
