#pragma once

#include <chrono>
#include <deque>
#include <mutex>

#include "dispatch/ManualClock.h"
#include "hid/HidRunLoop.h"
#include "hid/HidTimerTable.h"

// A HID run loop for tests: nothing runs until the test drives it, on the test's own thread,
// and timers follow a ManualClock. Posting from other threads is safe.
class ManualRunLoop : public HidRunLoop {
 public:
  explicit ManualRunLoop(ManualClock& clock);

  void Post(std::function<void()> work) override;
  TimerId Schedule(std::chrono::milliseconds delay, std::chrono::milliseconds repeat,
                   std::function<void()> work) override;
  void Cancel(TimerId timer) override;
  void Stop() override;
  // True while the driving thread runs work (the test thread is the HID thread).
  bool IsCurrent() const override;

  // Runs posted work and the timers due now until none is left; answers how many ran.
  std::size_t RunUntilIdle();
  // Moves the clock forward to `span` later, firing every timer at its own due time in order
  // and running the work they post before the next timer.
  void AdvanceBy(std::chrono::milliseconds span);
  std::size_t ActiveTimers() const;

 private:
  bool RunOneDue();

  ManualClock& clock_;
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> work_;
  HidTimerTable timers_;
  bool stopped_ = false;
  bool running_ = false;
};
