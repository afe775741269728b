#pragma once

#include <chrono>

// Monotonic time for timed behaviour, so tests can run it in virtual time.
class Clock {
 public:
  virtual ~Clock() = default;
  // Time since an arbitrary fixed origin; never goes backwards.
  virtual std::chrono::microseconds Now() const = 0;
};
