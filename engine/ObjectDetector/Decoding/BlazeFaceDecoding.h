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

// How a box's six key points (offsets from its anchor, in input pixels: right eye, left eye,
// nose, mouth, right ear, left ear) must lie for the box to be a face of a seated room: the
// mouth below the eyes, at most `max_tilt_degrees` from straight below their midpoint, and at
// least `min_eye_mouth` box widths from it. Both hold for turned faces (a turn moves the
// points sideways, not the mouth above the eyes); the network's answers on round and shiny
// things often break them.
struct UprightFace {
  float max_tilt_degrees = 55.0f;
  float min_eye_mouth = 0.2f;
};

// Whether the key points of one decoded box (16 values as in DecodeBlazeFace) make an upright face.
bool IsUprightFace(std::span<const float, kBlazeFaceValuesPerBox> box, const UprightFace& rule);

// Decodes one level: raw scores (N) and boxes (N x 16: centre offset x, y, width, height in
// input pixels, then the six key points). Appends, in anchor order, every anchor whose score
// is strictly above `threshold` (and, given an `upright` rule, whose key points pass it) as an
// unclipped box in input pixels with its score (area left 0).
void DecodeBlazeFace(std::span<const float> raw_scores, std::span<const float> boxes,
                     std::span<const float> anchors, int W, int H, float threshold,
                     std::vector<Bbox>& candidates, const UprightFace* upright = nullptr);

}  // namespace ketrel::decoding
