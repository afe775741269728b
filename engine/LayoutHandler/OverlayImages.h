#pragma once

#include <cstdint>

#include "KetrelLayoutTypes.h"
#include "LayoutHandler/NV12Icon.h"

// Scratch plane that name-tag text is drawn into before it is copied onto a picture.
struct TextCanvas {
  uint8_t* data = nullptr;
  int2 size;  // columns, rows

  bool empty() const { return data == nullptr || size.x <= 0 || size.y <= 0; }
};

// The loaded images the overlay passes draw with; every slot may be empty.
struct OverlayImages {
  NV12Icon voice_indicator;
  NV12Icon display_pin;
  NV12Icon edit_pin;
  NV12Icon ignore;
  NV12Icon anchor_point;
  NV12Icon banner_drag;
  NV12Icon banner_drag_mirrored;
  // Name-tag backgrounds by rect type 0 normal, 1 tracked, 2 speaking; "tall" ones hold two lines.
  NV12Icon edit_tag[3];
  NV12Icon edit_tag_tall[3];
  NV12Icon display_tag[3];
  NV12Icon display_tag_tall[3];
  TextCanvas edit_canvas;
  TextCanvas display_canvas;
};
