#pragma once

// The balance slider's arithmetic, apart from the widget. h is the thumb's height, W the track's
// width; the track runs from h / 2 to h / 2 + W in the slider's coordinates.
enum class CustomSliderType { Normal = 0, Balance = 1 };

struct TintSpan {
  double x = 0;
  double width = 0;
};

namespace BalanceSliderGeometry {

// The thumb centre for a requested x: clamped to [h / 2, h / 2 + W]; a value that is not a
// number puts the thumb at the left end.
double clampThumbCentre(double x, double h, double trackWidth);

// The tint bar for a thumb centre x. Normal: from h / 2, x wide. Balance, with m the track's
// middle: right of m from m to x; otherwise from x - tickWidth, m - x wide.
TintSpan tintFor(CustomSliderType type, double x, double h, double trackWidth, double tickWidth);

// The value of a thumb whose left edge is at `thumbLeft`: thumbLeft / W as a 32-bit float, and
// 0 for a track without width (there is no position to divide by).
float valueFor(double thumbLeft, double trackWidth);

}  // namespace BalanceSliderGeometry
