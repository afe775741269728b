#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// An NV12 picture in a buffer of exactly its size, so that AddressSanitizer reports any write
// past either plane.
struct Nv12TestPicture {
  int width;
  int height;
  std::vector<uint8_t> bytes;

  Nv12TestPicture(int w, int h, uint8_t y = 0, uint8_t u = 128, uint8_t v = 128)
      : width(w), height(h), bytes(static_cast<size_t>(w) * h * 3 / 2) {
    Fill(y, u, v);
  }

  void Fill(uint8_t y, uint8_t u, uint8_t v) {
    const size_t luma = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < luma; ++i) bytes[i] = y;
    for (size_t i = luma; i + 1 < bytes.size(); i += 2) {
      bytes[i] = u;
      bytes[i + 1] = v;
    }
  }

  uint8_t* data() { return bytes.data(); }
  uint8_t& Y(int x, int y) { return bytes[static_cast<size_t>(y) * width + x]; }
  uint8_t& U(int x, int y) { return bytes[UvIndex(x, y)]; }
  uint8_t& V(int x, int y) { return bytes[UvIndex(x, y) + 1]; }

  // Paints rows [y0, y1) and columns [x0, x1) with a colour, chroma for every covered pixel.
  void Paint(int x0, int x1, int y0, int y1, uint8_t y, uint8_t u, uint8_t v) {
    for (int r = y0; r < y1; ++r)
      for (int c = x0; c < x1; ++c) {
        Y(c, r) = y;
        U(c, r) = u;
        V(c, r) = v;
      }
  }

 private:
  size_t UvIndex(int x, int y) const {
    return static_cast<size_t>(width) * height + static_cast<size_t>(y / 2) * width + (x & ~1);
  }
};
