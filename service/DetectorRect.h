#pragma once

// One face as the face detector publishes it: x, y, width, height in the engine detector's
// working frame.
struct DetectorRect {
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;
};
