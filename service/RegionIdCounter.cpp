/*
 * Hands out signed 16-bit ids from one atomic counter, so concurrent callers draw separate steps.
 */
#include "RegionIdCounter.h"

RegionIdCounter g_ordered_rect_id_base;

int RegionIdCounter::Next(const InUse& in_use) {
  for (int attempt = 0; attempt < 65536; ++attempt) {
    // fetch_add returns the old value: a counter at 32767 gives 32768, which reads as -32768.
    const uint16_t raw = static_cast<uint16_t>(value_.fetch_add(1) + 1);
    const int id = static_cast<int16_t>(raw);
    if (id == 0 || id == -1) continue;
    if (in_use && in_use(id)) continue;
    return id;
  }
  return -1;
}
