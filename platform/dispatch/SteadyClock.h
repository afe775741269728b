#pragma once

#include "dispatch/Clock.h"

// The system's monotonic clock; unaffected by wall-clock changes.
class SteadyClock : public Clock {
 public:
  std::chrono::microseconds Now() const override;
};
