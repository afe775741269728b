#pragma once

#include <span>
#include <vector>

#include "ObjectDetector/Decoding/Bbox.h"

namespace ketrel::decoding {

// Anchor grids of the BlazeFace layout: 16 x 16 cells with 2 anchors each, then 8 x 8 cells
// with 6 each (896 in all). Each network output pair of one level carries N = cells x anchors.
struct BlazeFaceLevel {
  int cells_per_side;
  int anchors_per_cell;
  int count() const { return cells_per_side * cells_per_side * anchors_per_cell; }
};
inline constexpr BlazeFaceLevel kBlazeFaceLevels[] = {{16, 2}, {8, 6}};
inline constexpr int kBlazeFaceValuesPerBox = 16;

// Normalised anchor centres (x, y) of one level, order row, column, anchor.
std::vector<float> BlazeFaceAnchors(const BlazeFaceLevel& level);

// Logistic function of a raw score clamped to [-100, 100].
float BlazeFaceScore(float raw);

// Decodes one level: raw scores (N) and boxes (N x 16: centre offset x, y, width, height in
// input pixels, then six key points that are not used). Appends, in anchor order, every
// anchor whose score is strictly above `threshold` as an unclipped box in input pixels with
// its score (area left 0).
void DecodeBlazeFace(std::span<const float> raw_scores, std::span<const float> boxes,
                     std::span<const float> anchors, int W, int H, float threshold,
                     std::vector<Bbox>& candidates);

}  // namespace ketrel::decoding
