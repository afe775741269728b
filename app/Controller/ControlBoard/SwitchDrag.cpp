/*
 * Moves a switch's thumb along its track during a drag and decides from its position whether it
 * reads as on.
 */
#include "Controller/ControlBoard/SwitchDrag.h"

#include <algorithm>

namespace SwitchDrag {

double nextThumbX(double x, double w, double W, double t, double g) {
  // Example: x 10, w 20, W 50, g 0.5, t 40 gives 10 + 0.5 * min(40, 20) = 20.
  if (t >= 0) return x + g * std::min(t, W - (x + w));
  if (-t > x) return x - g * x;
  return x + g * t;
}

bool isOnAt(double x, double w, double W) { return x + w / 2 >= W / 2; }

}  // namespace SwitchDrag
