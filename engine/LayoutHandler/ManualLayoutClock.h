#pragma once

#include <atomic>

#include "LayoutHandler/LayoutClock.h"

// A clock that only moves when told to; lets timed layout rules run in virtual time.
class ManualLayoutClock : public LayoutClock {
 public:
  explicit ManualLayoutClock(int64_t start_ms = 0) : now_ms_(start_ms) {}
  int64_t NowMs() const override { return now_ms_.load(); }
  void Advance(int64_t ms) { now_ms_ += ms; }
  void Set(int64_t ms) { now_ms_ = ms; }

 private:
  std::atomic<int64_t> now_ms_;
};
