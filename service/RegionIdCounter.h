#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

// The process-wide source of region ids: a 16-bit counter read as a signed number, shared by
// detections, manual rectangles, ignore areas and the fixed rectangles. When it wraps it skips
// 0 and -1 (both mean "none" to readers) and every id the caller reports as still in use.
class RegionIdCounter {
 public:
  using InUse = std::function<bool(int id)>;

  constexpr explicit RegionIdCounter(uint16_t start = 0) : value_(start) {}

  // The next free id; -1 only when every one of the 65534 ids is in use.
  int Next(const InUse& in_use = {});
  uint16_t Value() const { return value_.load(); }

 private:
  std::atomic<uint16_t> value_;
};

// Shared by every facade of the process.
extern RegionIdCounter g_ordered_rect_id_base;
