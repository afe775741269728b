#pragma once

#include <cstdint>

#include "KetrelLayoutTypes.h"

// A loaded image as the drawing passes read it: NV12 planes of size.x by size.y pixels and an
// optional alpha plane of one byte per pixel (255 opaque). An empty slot has no nv12 pointer.
struct NV12Icon {
  const uint8_t* nv12 = nullptr;
  const uint8_t* alpha = nullptr;
  int2 size;

  bool empty() const { return nv12 == nullptr || size.x <= 0 || size.y <= 0; }
};
