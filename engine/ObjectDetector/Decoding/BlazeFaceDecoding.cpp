/*
 * Turns the raw output of a BlazeFace detector into candidate boxes. BlazeFaceAnchors gives the
 * cell centres as fractions of the input, and DecodeBlazeFace pairs them by index with scores and
 * boxes, drops weak or tilted faces and appends the rest.
 */
#include "ObjectDetector/Decoding/BlazeFaceDecoding.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ketrel::decoding {

// The order is row, column, then anchor, x before y, and must match the order of the network's
// outputs. With 16 cells per side the first centre is 0.5 / 16 = 0.03125.
std::vector<float> BlazeFaceAnchors(const BlazeFaceLevel& level) {
  std::vector<float> anchors;
  anchors.reserve(static_cast<size_t>(level.count()) * 2);
  const float side = static_cast<float>(level.cells_per_side);
  for (int row = 0; row < level.cells_per_side; ++row) {
    for (int col = 0; col < level.cells_per_side; ++col) {
      for (int a = 0; a < level.anchors_per_cell; ++a) {
        anchors.push_back((static_cast<float>(col) + 0.5f) / side);
        anchors.push_back((static_cast<float>(row) + 0.5f) / side);
      }
    }
  }
  return anchors;
}

float BlazeFaceScore(float raw) {
  return 1.0f / (1.0f + std::exp(-std::clamp(raw, -100.0f, 100.0f)));
}

bool IsUprightFace(std::span<const float, kBlazeFaceValuesPerBox> box, const UprightFace& rule) {
  const float width = box[2];
  // Written as a negation so that a NaN width is refused too.
  if (!(width > 0.0f)) return false;
  // The anchor offset is common to every point, so the offsets compare as they stand.
  const float eyes_x = (box[4] + box[6]) / 2.0f;
  const float eyes_y = (box[5] + box[7]) / 2.0f;
  const float down = box[11] - eyes_y;
  const float across = box[10] - eyes_x;
  const float length = std::hypot(across, down);
  // Eyes and mouth too close together for the face's width give no reliable direction.
  if (!(length >= rule.min_eye_mouth * width)) return false;
  // Angle from straight down: the cosine is down / length (the mouth above the eyes gives a
  // negative cosine, beyond any tilt below 90 degrees).
  return down >= length * std::cos(rule.max_tilt_degrees * std::numbers::pi_v<float> / 180.0f);
}

void DecodeBlazeFace(std::span<const float> raw_scores, std::span<const float> boxes,
                     std::span<const float> anchors, int W, int H, float threshold,
                     std::vector<Bbox>& candidates, const UprightFace* upright) {
  const size_t n = anchors.size() / 2;
  // Short inputs add nothing, which keeps the indexing below in range.
  if (raw_scores.size() < n || boxes.size() < n * kBlazeFaceValuesPerBox) return;
  const float fw = static_cast<float>(W);
  const float fh = static_cast<float>(H);
  for (size_t i = 0; i < n; ++i) {
    const float score = BlazeFaceScore(raw_scores[i]);
    // Skips a score equal to the threshold, and NaN.
    if (!(score > threshold)) continue;
    const float* b = &boxes[i * kBlazeFaceValuesPerBox];
    if (upright && !IsUprightFace(std::span<const float, kBlazeFaceValuesPerBox>(b, kBlazeFaceValuesPerBox), *upright))
      continue;
    // Offsets are in input pixels but anchors are fractions: 0.03125 at a width of 128 adds 4.
    const float cx = b[0] + anchors[i * 2] * fw;
    const float cy = b[1] + anchors[i * 2 + 1] * fh;
    Bbox box;
    box.x1 = cx - b[2] / 2.0f;
    box.y1 = cy - b[3] / 2.0f;
    box.x2 = box.x1 + b[2];
    box.y2 = box.y1 + b[3];
    box.score = score;
    // Appended without clearing, so several levels can share one list; area stays 0.
    candidates.push_back(box);
  }
}

}  // namespace ketrel::decoding
