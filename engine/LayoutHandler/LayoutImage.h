#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "KetrelLayoutTypes.h"

struct LayoutAlignedFree {
  void operator()(uint8_t* p) const { std::free(p); }
};
using AlignedBytes = std::unique_ptr<uint8_t[], LayoutAlignedFree>;

// Empties the slot, then puts a zero-filled 4096-byte-aligned buffer of `size` bytes in it. The
// slot stays empty when the memory cannot be had.
void NewAlignedUCHARArray(AlignedBytes& slot, size_t size);

// An image held by the layout engine: NV12 (Y plane then interleaved UV) with an optional alpha
// plane, and the size it was stored at. Empty until loaded.
struct LayoutImage {
  AlignedBytes nv12;
  AlignedBytes alpha;
  int2 size;

  bool empty() const { return !nv12; }
  void reset() {
    nv12.reset();
    alpha.reset();
    size = {};
  }
};

// One plane (the text canvases).
struct LayoutPlane {
  AlignedBytes data;
  int2 size;

  bool empty() const { return !data; }
  void reset() {
    data.reset();
    size = {};
  }
};
