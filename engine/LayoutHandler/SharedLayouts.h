#pragma once

#include "KetrelTypes.h"

class LayoutFrameContext;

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
int WrappedBaseX(const LayoutFrameContext& frame);
// The whole panorama from the base position.
rect PanoramaSourceRect(const LayoutFrameContext& frame);
