/*
 * Serves one shared clock, built on first use, whose millisecond readings mean something only as
 * differences.
 */
#include <chrono>

#include "LayoutHandler/SteadyLayoutClock.h"

int64_t SteadyLayoutClock::NowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

SteadyLayoutClock& SteadyLayoutClock::Instance() {
  static SteadyLayoutClock clock;
  return clock;
}
