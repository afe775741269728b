/*
 * Turns a move's frame counter into an eased share of the way and blends the from and to rects by
 * that share.
 */
#include "LayoutHandler/GridAnimation.h"

float grid_animation::_animation_progress() const {
  if (frame_count <= 0) return 1.0f;
  const float t = static_cast<float>(frame) / static_cast<float>(frame_count);
  switch (easing) {
    case kEaseIn: return t * t;
    case kEaseOut: return t * (2.0f - t);
    // Both halves meet at 0.5 for t = 0.5; t = 0.75 gives 0.875.
    case kEaseInOut: return t < 0.5f ? 2.0f * t * t : t * (4.0f - 2.0f * t) - 1.0f;
    default: return t;
  }
}

rect grid_animation::current_rect() const {
  const float p = _animation_progress();
  return {from.x + p * (to.x - from.x), from.y + p * (to.y - from.y), from.width + p * (to.width - from.width),
          from.height + p * (to.height - from.height), -1};
}
