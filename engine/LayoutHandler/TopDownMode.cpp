// Top-down mode: the panorama in two halves, one above the other.

#include "LayoutHandler/TopDownMode.h"

#include <algorithm>
#include <cstdint>

namespace {

// The remainder of a negative number is negative in C++, so a period is added: -100 with period
// 3840 gives 3740. A period of zero or less gives 0 instead of a division by zero.
int PositiveMod(int64_t v, int period) {
  if (period <= 0) return 0;
  const int64_t m = v % period;
  return static_cast<int>(m < 0 ? m + period : m);
}

}  // namespace

void TopDownMode::TopDownModeLayout() {
  const PanoramaGeometry& g = frame_.geometry;
  const RenderConfig& config = frame_.config;
  // The halves do not depend on the speakers; these calls keep the shared list current.
  frame_.speakers.UpdateSpeakers(true, frame_.all_rects);
  frame_.speakers.RemoveIdleSpeaker(config.speaker_clear_ms);

  const int W = g.src_w;
  const int hw = W / 2;
  const int x1 = g.is_360 ? PositiveMod(config.base_x_offset, W) : 0;
  // Half a turn further on, added in 64 bits so the sum cannot overflow. With W 3840 and an offset
  // of 3000 the halves start at 3000 and 1080.
  const int x2 = g.is_360 ? PositiveMod(static_cast<int64_t>(config.base_x_offset) + hw, W) : hw;
  // Each half gives up half the gap: height 1080 and gap 8 give 536 rows, with the second half
  // starting at 544.
  const int h = g.out_h / 2 - g.cell_gap / 2;
  const float OW = static_cast<float>(g.out_w);
  const float OH = static_cast<float>(g.out_h);
  const float scale =
      std::min({frame_.EnlargeLimit(), OW / (static_cast<float>(W) * 0.5f), (OH * 0.5f) / static_cast<float>(g.src_h)});
  auto stage = [&](int x, float y) {
    roi_pair pair;
    pair.src_rect = {static_cast<float>(x), 0.0f, static_cast<float>(hw), static_cast<float>(g.src_h), -1};
    pair.dst_rect = {0.0f, y, OW, static_cast<float>(h), -1};
    pair.scale = scale;
    pair.tag_id = -1;
    pair.type = -1;
    frame_.main_set.rois.push_back(pair);
  };
  stage(x1, 0.0f);
  stage(x2, static_cast<float>(g.out_h / 2 + g.cell_gap / 2));
  // Straight to the list: the halves are not mirrored.
  frame_.fit.PushToLayoutBuffer(frame_.main_set, kFitCenter, kOutputDisplayView);
}
