#pragma once

#include <cstdint>

// Monotonic milliseconds for the layout engine's timed rules (duplicate-id report, speaker
// timeouts). A wall clock would let a time step freeze or flush those timers.
class LayoutClock {
 public:
  virtual ~LayoutClock() = default;
  virtual int64_t NowMs() const = 0;
};
