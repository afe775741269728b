#pragma once

#include <atomic>
#include <chrono>

#include "dispatch/Clock.h"

// A clock that moves only when told to; readable from any thread.
class ManualClock : public Clock {
 public:
  explicit ManualClock(std::chrono::microseconds start = std::chrono::microseconds{0});

  std::chrono::microseconds Now() const override;
  // Negative steps are ignored: the clock stays monotonic.
  void Advance(std::chrono::microseconds step);

 private:
  std::atomic<std::chrono::microseconds::rep> now_us_;
};
