#pragma once

#include <cstdint>

#include "KetrelTypes.h"

// One entry of the speaker list or the manual list. Time points are milliseconds of the
// layout clock, so durations survive wall-clock steps.
struct time_rect {
  ::rect rect;
  int64_t last_active = 0;  // last time the entry was confirmed; idle time counts from here
  int64_t last_voice = 0;   // last time the voice pointed at it; the highlight counts from here
  bool highlight = false;   // counts as speaking now
  int idle_ms = 0;          // now - last_active as of the last refresh
};
