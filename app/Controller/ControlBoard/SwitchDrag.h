#pragma once

// The custom switch's drag arithmetic. x is the thumb's left edge, w its width, W the track's
// width, t the pan's whole horizontal translation since the drag began, g the drag gain.
namespace SwitchDrag {

// t >= 0: x + g * min(t, W - (x + w)); t < 0 past the left end (-t > x): x - g * x; otherwise
// x + g * t. The thumb runs ahead of a slow pointer and stops at the ends.
double nextThumbX(double x, double w, double W, double t, double g);

// On when the thumb's centre is at or right of the track's middle.
bool isOnAt(double x, double w, double W);

}  // namespace SwitchDrag
