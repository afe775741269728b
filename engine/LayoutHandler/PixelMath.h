#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

// Arithmetic shared by the NV12 drawing code (float-to-int conversion: SaturatingCast.h);
// positions in NV12 pictures are kept even.
namespace pixel_math {

// Rounds toward zero to a multiple of two (-3 becomes -2).
inline int EvenTowardZero(int n) { return n - n % 2; }

// Clears bit 0 as a two's-complement value (-3 becomes -4).
inline int ClearBit0(int n) { return n & ~1; }

inline uint8_t LowByte(int32_t v) { return static_cast<uint8_t>(v & 0xFF); }

inline size_t PlaneSize(int width, int height) {
  return static_cast<size_t>(width) * static_cast<size_t>(height);
}

// The blend of the layout engine: int(top * a) + int(bottom * (1 - a)).
inline uint8_t Blend(uint8_t top, uint8_t bottom, float a) {
  return static_cast<uint8_t>(static_cast<int>(static_cast<float>(top) * a) +
                              static_cast<int>(static_cast<float>(bottom) * (1.0f - a)));
}

}  // namespace pixel_math
