#pragma once

#include <cstdint>

// Region record that crosses the engine boundary on every frame. Positions are in the pixel
// space of the frames the caller hands in; rects of a 360-degree source may reach past its
// right edge (they wrap around the seam).
struct rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  int32_t id = -1;
};
static_assert(sizeof(rect) == 20, "rect is five adjacent 4-byte fields");

// Stored and compared on re-initialisation; selects no behaviour. Callers pass 0.
using Ketrel_FrameBufferType = int;
// Handed through to the detector back-end; neither back-end reads it. Callers pass 2.
using Ketrel_Detect_Model = int;
inline constexpr Ketrel_Detect_Model kKetrelDefaultDetectModel = 2;
// 2 selects the correlation tracker; every other value the optical-flow tracker.
using Ketrel_Track_Type = int;
inline constexpr Ketrel_Track_Type kKetrelTrackTypeCorrelation = 2;
