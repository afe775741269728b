#pragma once

#include <cstdint>

#include "KetrelTypes.h"

// Small in-place edits of an NV12 picture (Y plane, then interleaved U,V).
class PictureEffects {
 public:
  // Mirrors left to right; U stays before V inside each chroma pair.
  static void MirrorBuffer_NV12(uint8_t* nv12, int width, int height);
  // Sets the chroma of the area to 128, 128; luma is unchanged.
  static void SetGrayScale(uint8_t* nv12, int width, int height, rect area);
  // Shifts every Y byte of the area right by one.
  static void HalveLuminance(uint8_t* nv12, int width, int height, rect area);
  // Does nothing.
  static void ApplyEffect(int, uint8_t*) {}
};
