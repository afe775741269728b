/*
 * Removes double detections at the seam of a widened 360-degree frame, and separately picks which
 * queued frames to track through. For the seam, rects of the left strip are compared at their
 * repeated place on the right, pair by pair, and the survivors are compacted in place.
 */
#include "ObjectDetector/DetectorGeometry.h"
#include "SaturatingCast.h"

#include <algorithm>
#include <cmath>

#include "ObjectDetector/DetectorLog.h"

float _calc_intersection_percent(const rect& a, const rect& b) {
  if (b.x > a.x + a.width || b.y > a.y + a.height || a.x > b.x + b.width || a.y > b.y + b.height) return 0.0f;
  const int left = SaturatingInt(std::max(a.x, b.x));
  const int top = SaturatingInt(std::max(a.y, b.y));
  const int right = SaturatingInt(std::min(a.x + a.width, b.x + b.width));
  const int bottom = SaturatingInt(std::min(a.y + a.height, b.y + b.height));
  const int intersection = (bottom - top) * (right - left);
  const int area_a = SaturatingInt(a.width * a.height);
  const int area_b = SaturatingInt(b.width * b.height);
  // A rect without area cannot duplicate another (and must not divide by zero).
  if (area_a <= 0 || area_b <= 0) return 0.0f;
  // Dividing by the smaller area gives the larger share, so a 10 x 10 rect inside a 100 x 100 one
  // scores 1, not 0.01.
  return std::max(static_cast<float>(intersection) / static_cast<float>(area_a),
                  static_cast<float>(intersection) / static_cast<float>(area_b));
}

void _remove_redundant_rect(std::vector<rect>& rects) {
  const auto shifted = [](rect r) {
    // Works on a copy, so a kept rect retains its own coordinates. A rect at x = 20 is compared at
    // 1780, where its repeat would lie.
    if (r.x < kSeamStripWidth) r.x += kSeamWorkingWidth;
    return r;
  };
  std::vector<bool> removed(rects.size(), false);
  for (size_t i = 0; i < rects.size(); ++i) {
    // The loop stops once rect i is removed, so a dropped rect cannot drop others.
    for (size_t j = i + 1; j < rects.size() && !removed[i]; ++j) {
      if (removed[j]) continue;
      const rect a = shifted(rects[i]);
      const rect b = shifted(rects[j]);
      const float p = _calc_intersection_percent(a, b);
      DETECTOR_LOG(VERBOSE, "self_rect %f, %f, %f, %f", a.x, a.y, a.width, a.height);
      DETECTOR_LOG(VERBOSE, "other_rect %f, %f, %f, %f", b.x, b.y, b.width, b.height);
      DETECTOR_LOG(VERBOSE, "large: %d, small: %d, percentage: %f", ketrel::decoding::kWorkingWidthFlat,
                   kSeamWorkingWidth, p);
      // Overlaps away from the seam are left alone, however large.
      if ((a.x >= kSeamWorkingWidth || b.x >= kSeamWorkingWidth) && p > 0.0f) {
        const int area_a = SaturatingInt(rects[i].width * rects[i].height);
        const int area_b = SaturatingInt(rects[j].width * rects[j].height);
        removed[area_b < area_a ? j : i] = true;
      }
    }
  }
  size_t kept = 0;
  for (size_t i = 0; i < rects.size(); ++i) {
    // kept never exceeds i, so the write cannot overwrite a rect still to be read.
    if (!removed[i]) rects[kept++] = rects[i];
  }
  rects.resize(kept);
}

std::vector<int> _extract_frame_vector(int n, int cap) {
  std::vector<int> positions;
  if (n <= 0) return positions;
  if (n <= cap) {
    for (int i = 0; i < n; ++i) positions.push_back(i);
    return positions;
  }
  positions.push_back(0);
  if (cap > 2) {
    const int b = n - 2;
    // Adding 1 makes the step exceed b / (cap - 2), so at most cap - 2 inner positions arise.
    const int step = b / (cap - 2) + 1;
    const int k = static_cast<int>(std::ceil(static_cast<double>(b) / step));
    // Centres the spread by halving the slack. For n = 10 and cap = 5, b = 8, step = 3 and k = 3,
    // so d starts at 2 and the result is 0, 2, 5, 8, 9.
    for (int d = (n - 2 - (k - 1) * step) / 2 + 1; d < n - 1; d += step) positions.push_back(d);
  }
  positions.push_back(n - 1);
  return positions;
}
