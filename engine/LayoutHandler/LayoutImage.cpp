/*
 * Rounds each request up to whole 4096-byte blocks to suit aligned_alloc, so 5000 bytes take 8192;
 * size 0 leaves the slot empty.
 */
#include "LayoutHandler/LayoutImage.h"

#include <cstring>

void NewAlignedUCHARArray(AlignedBytes& slot, size_t size) {
  slot.reset();
  constexpr size_t kAlign = 4096;
  const size_t rounded = (size + kAlign - 1) / kAlign * kAlign;
  if (rounded == 0) return;
  auto* p = static_cast<uint8_t*>(std::aligned_alloc(kAlign, rounded));
  if (!p) return;
  std::memset(p, 0, rounded);
  slot.reset(p);
}
