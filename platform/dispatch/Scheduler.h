#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "dispatch/Clock.h"

// A scheduled piece of work. Dropping or cancelling the handle stops it: work not yet started
// never starts (a run already under way finishes). Movable, not copyable.
class Timer {
 public:
  Timer() = default;
  explicit Timer(std::shared_ptr<std::atomic<bool>> cancelled) : cancelled_(std::move(cancelled)) {}
  Timer(Timer&&) noexcept = default;
  Timer& operator=(Timer&& other) noexcept {
    cancel();
    cancelled_ = std::move(other.cancelled_);
    return *this;
  }
  ~Timer() { cancel(); }

  void cancel() {
    if (cancelled_) cancelled_->store(true);
    cancelled_.reset();
  }
  bool isActive() const { return cancelled_ && !cancelled_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> cancelled_;
};

// One-shot and repeating timers on a clock, so timed behaviour runs in virtual time in tests
// (ManualScheduler) and on the steady clock in programs (QueueScheduler). Where the work runs is
// the implementation's promise; the work must not outlive what it captures (cancel first).
class Scheduler {
 public:
  virtual ~Scheduler() = default;
  // Runs `work` once, `delay` from now (a delay of zero or less: as soon as possible).
  [[nodiscard]] Timer scheduleAfter(std::chrono::microseconds delay, std::function<void()> work) {
    return add(std::max(delay, std::chrono::microseconds{0}), std::chrono::microseconds{0}, std::move(work));
  }
  // Runs `work` every `period` (at least one microsecond), the first run one period from now.
  // A run that falls behind is not repeated to catch up.
  [[nodiscard]] Timer scheduleRepeating(std::chrono::microseconds period, std::function<void()> work) {
    period = std::max(period, std::chrono::microseconds{1});
    return add(period, period, std::move(work));
  }
  virtual const Clock& clock() const = 0;

 protected:
  // The first run `delay` (not negative) from now, then every `period` (zero: once).
  virtual Timer add(std::chrono::microseconds delay, std::chrono::microseconds period,
                    std::function<void()> work) = 0;
};
