#pragma once

#include <mutex>
#include <vector>

#include "dispatch/ManualClock.h"
#include "dispatch/Scheduler.h"

// Virtual time for tests: nothing runs until advance(), which moves its clock forward and runs
// every timer that falls due on the way, in time order (ties in scheduling order), on the
// calling thread. Work may schedule or cancel timers while it runs. Any thread may schedule.
class ManualScheduler final : public Scheduler {
 public:
  explicit ManualScheduler(std::chrono::microseconds start = std::chrono::microseconds{0});

  const Clock& clock() const override { return clock_; }

  // Moves the clock by `step`, running what falls due; answers how many runs there were.
  std::size_t advance(std::chrono::microseconds step);
  // Runs what is due now without moving the clock.
  std::size_t runDue() { return advance(std::chrono::microseconds{0}); }
  // Timers not cancelled and not yet finished.
  std::size_t pending() const;
  ManualClock& manualClock() { return clock_; }

 private:
  struct Entry {
    std::chrono::microseconds due;
    std::chrono::microseconds period;  // zero for one-shot
    std::uint64_t order;
    std::shared_ptr<std::atomic<bool>> cancelled;
    std::shared_ptr<std::function<void()>> work;
  };
  Timer add(std::chrono::microseconds delay, std::chrono::microseconds period, std::function<void()> work) override;

  ManualClock clock_;
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  std::uint64_t nextOrder_ = 0;
};
