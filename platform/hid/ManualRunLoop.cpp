/*
 * Queues work and timers as a threaded loop would, but runs them only inside RunUntilIdle and
 * AdvanceBy, on the caller's thread. RunOneDue takes one job under the mutex and runs it unlocked,
 * so jobs may post, schedule or cancel.
 */
#include "hid/ManualRunLoop.h"

#include <utility>

ManualRunLoop::ManualRunLoop(ManualClock& clock) : clock_(clock) {}

void ManualRunLoop::Post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  if (!stopped_ && work) work_.push_back(std::move(work));
}

HidRunLoop::TimerId ManualRunLoop::Schedule(std::chrono::milliseconds delay, std::chrono::milliseconds repeat,
                                            std::function<void()> work) {
  std::lock_guard lock(mutex_);
  // Drops the work instead of returning early, so the caller still gets a fresh id.
  if (stopped_) work = nullptr;
  return timers_.Add(clock_.Now() + std::chrono::duration_cast<std::chrono::microseconds>(delay), repeat,
                     std::move(work));
}

void ManualRunLoop::Cancel(TimerId timer) {
  std::lock_guard lock(mutex_);
  timers_.Cancel(timer);
}

void ManualRunLoop::Stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  work_.clear();
  timers_.Clear();
}

bool ManualRunLoop::IsCurrent() const {
  std::lock_guard lock(mutex_);
  return running_;
}

std::size_t ManualRunLoop::ActiveTimers() const {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

// Runs one posted job, else the earliest timer due now.
bool ManualRunLoop::RunOneDue() {
  std::function<void()> job;
  {
    std::lock_guard lock(mutex_);
    // Posted work goes first; timers wait until the queue is empty.
    if (!work_.empty()) {
      job = std::move(work_.front());
      work_.pop_front();
    } else {
      // The test drives the clock: a timer it jumped past fires for every period it missed.
      job = timers_.TakeDue(clock_.Now(), HidTimerTable::MissedPeriods::kRun);
      if (!job) return false;
    }
    running_ = true;
  }
  job();
  std::lock_guard lock(mutex_);
  running_ = false;
  return true;
}

std::size_t ManualRunLoop::RunUntilIdle() {
  std::size_t ran = 0;
  while (RunOneDue()) ++ran;
  return ran;
}

// Steps the clock from one due time to the next. With a 100 ms repeating timer just scheduled,
// advancing by 250 ms stops at 100 and 200 and ends on 250, leaving it due at 300.
void ManualRunLoop::AdvanceBy(std::chrono::milliseconds span) {
  const auto target = clock_.Now() + std::chrono::duration_cast<std::chrono::microseconds>(span);
  RunUntilIdle();
  for (;;) {
    std::chrono::microseconds next_due = target;
    {
      std::lock_guard lock(mutex_);
      // Read again on each pass, so timers that jobs add within the span fire in the same call.
      if (const auto due = timers_.NextDue(); due && *due < next_due) next_due = *due;
    }
    if (next_due > clock_.Now()) clock_.Advance(next_due - clock_.Now());
    RunUntilIdle();
    if (clock_.Now() >= target) break;
  }
}
