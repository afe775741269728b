#pragma once

#include <cstdint>

#include "KetrelTypes.h"

// One region of a composed picture: which panorama rectangle goes where in the output, with
// which border, icons and name tag.
struct roi_pair {
  rect src_rect;
  rect dst_rect;
  float scale = 0.0f;
  bool is_dashed_line = false;
  uint32_t edge_flags = 0;  // bit 0 top, 1 bottom, 2 left, 3 right
  uint32_t icon_flags = 0;  // see the kIcon* bits
  int32_t color[3] = {0, 128, 128};  // Y, U, V
  int32_t tag_id = -1;
  int32_t type = -1;  // Ketrel_RectType
};

inline constexpr uint32_t kEdgeTop = 1u << 0;
inline constexpr uint32_t kEdgeBottom = 1u << 1;
inline constexpr uint32_t kEdgeLeft = 1u << 2;
inline constexpr uint32_t kEdgeRight = 1u << 3;
inline constexpr uint32_t kEdgeAll = kEdgeTop | kEdgeBottom | kEdgeLeft | kEdgeRight;

inline constexpr uint32_t kIconIgnore = 1u << 0;
inline constexpr uint32_t kIconPin = 1u << 1;
inline constexpr uint32_t kIconVoiceIndicator = 1u << 2;
inline constexpr uint32_t kIconAnchorPoint = 1u << 3;
inline constexpr uint32_t kIconBannerDrag = (1u << 4) | (1u << 5);
inline constexpr uint32_t kIconNameTagOutsideShift = 6;  // bits 6-8: normal, tracked, speaking
inline constexpr uint32_t kIconNameTagInsideShift = 9;   // bits 9-11: normal, tracked, speaking

// Passed as int32 across the interface; the values have no names beyond their numbers.
using Ketrel_DisplayMode = int32_t;
using Ketrel_FocusMode_Pattern = int32_t;
using Ketrel_RectType = int32_t;
using Ketrel_ROIPairType = int32_t;
using Ketrel_Size = int32_t;
using Ketrel_Corner = int32_t;
using Ketrel_QueryData_Int = int32_t;
using FilterType = int32_t;

// Two or three int32 values: a position, size or range, or a Y, U, V colour.
struct int2 {
  int32_t x = 0;
  int32_t y = 0;
};
struct int3 {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;
};
