#pragma once

#include <cstdint>

#include "KetrelTypes.h"

// One laid-out region as the layout step carries it each frame: the engine's pair read once
// into plain values, with no text and nothing on the heap. The region record (KetrelRoiPair)
// and its dictionary are built from it only where a reader asks for them.
struct RoiPairRecord {
  rect src_rect;
  rect dst_rect;
  float scale = 1.0f;
  // Main picture: the name-tag style (0 normal, 1 tracked, 2 speaking, -1 none); small window:
  // the engine's region type.
  int64_t type = -1;
  bool is_dashed_line = false;
  std::uint32_t edge_flags = 0;  // the engine's edge bits
  std::uint32_t icon_flags = 0;  // the engine's icon bits
  int roi_id = 0;                // the source id, or the destination id when the source has none
  int tag = -1;                  // the name tag in the holder's table; -1 none

  bool operator==(const RoiPairRecord&) const = default;
};
