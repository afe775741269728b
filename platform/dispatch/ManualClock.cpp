#include "dispatch/ManualClock.h"

ManualClock::ManualClock(std::chrono::microseconds start) : now_us_(start.count()) {}

std::chrono::microseconds ManualClock::Now() const {
  return std::chrono::microseconds{now_us_.load()};
}

void ManualClock::Advance(std::chrono::microseconds step) {
  if (step.count() > 0) now_us_.fetch_add(step.count());
}
