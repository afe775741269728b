#pragma once

#include "KetrelTypes.h"
#include "LayoutHandler/LayoutFrameContext.h"

// Pieces of a picture that several display modes lay out.

// The banner band across the output's width at output row y.
void LayoutSourceRange(LayoutFrameContext& frame, int y);
// The output below the banner band of row 0 and its gap.
rect AreaBelowBanner(const LayoutFrameContext& frame);
// The default logo fitted into `area`; nothing without a logo.
void LayoutRectUserDefault(LayoutFrameContext& frame, const rect& area);
// The whole panorama from the base position, scaled to the output width and centred; display
// mode 8, and the fallback of focus mode without a fixed rect and of auto-fit without people.
// Keeps the speaker list current.
void LayoutCenteredPanorama(LayoutFrameContext& frame);
// The base position modulo the panorama width on a 360 panorama, else 0.
inline int WrappedBaseX(const LayoutFrameContext& frame) {
  const int W = frame.geometry.src_w;
  if (!frame.geometry.is_360 || W <= 0) return 0;
  // The stored offset keeps its sign; a negative one is the same direction one turn later.
  const int x = frame.config.base_x % W;
  return x < 0 ? x + W : x;
}
// The whole panorama from the base position.
inline rect PanoramaSourceRect(const LayoutFrameContext& frame) {
  return rect{static_cast<float>(WrappedBaseX(frame)), 0.0f, static_cast<float>(frame.geometry.src_w),
              static_cast<float>(frame.geometry.src_h), -1};
}
