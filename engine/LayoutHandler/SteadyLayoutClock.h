#pragma once

#include "LayoutHandler/LayoutClock.h"

// steady_clock in milliseconds; the clock of the process-wide handler.
class SteadyLayoutClock : public LayoutClock {
 public:
  int64_t NowMs() const override;
  static SteadyLayoutClock& Instance();
};
