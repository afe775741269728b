#pragma once

namespace ketrel::decoding {

// One candidate face: corners in network-input pixels (or image pixels once mapped back).
struct Bbox {
  float x1 = 0.0f;
  float y1 = 0.0f;
  float x2 = 0.0f;
  float y2 = 0.0f;
  float area = 0.0f;
  float score = 0.0f;
};

}  // namespace ketrel::decoding
