#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "hid/HidRunLoop.h"

// The timers of a HID run loop, kept under the loop's own lock: ids, due times, periods and
// the order they fire in (the earliest first; ties go to the older timer).
class HidTimerTable {
 public:
  using TimerId = HidRunLoop::TimerId;

  // What a repeating timer does when the loop was late past one or more of its periods.
  enum class MissedPeriods {
    kSkip,  // fire once, then a period from now: no burst after a stall
    kRun,   // fire once for each period missed
  };

  // A fresh id (never 0) whether or not a timer is kept; without `work` nothing is kept.
  TimerId Add(std::chrono::microseconds due, std::chrono::milliseconds repeat, std::function<void()> work);
  void Cancel(TimerId timer) { timers_.erase(timer); }
  void Clear() { timers_.clear(); }
  std::size_t size() const { return timers_.size(); }

  // When the earliest timer falls due; nothing when no timer is left.
  std::optional<std::chrono::microseconds> NextDue() const;
  // The work of the earliest timer due at `now`, which moves on to its next period or goes;
  // empty when none is due.
  std::function<void()> TakeDue(std::chrono::microseconds now, MissedPeriods missed);

 private:
  struct Timer {
    std::chrono::microseconds due;
    std::chrono::milliseconds repeat;
    std::shared_ptr<std::function<void()>> work;
  };
  std::map<TimerId, Timer>::iterator Earliest();

  std::map<TimerId, Timer> timers_;
  TimerId next_id_ = 1;
};
