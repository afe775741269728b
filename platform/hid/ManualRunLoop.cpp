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
  const TimerId id = next_id_++;
  if (!stopped_ && work) {
    timers_[id] = Timer{clock_.Now() + std::chrono::duration_cast<std::chrono::microseconds>(delay), repeat,
                        std::make_shared<std::function<void()>>(std::move(work))};
  }
  return id;
}

void ManualRunLoop::Cancel(TimerId timer) {
  std::lock_guard lock(mutex_);
  timers_.erase(timer);
}

void ManualRunLoop::Stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  work_.clear();
  timers_.clear();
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
    if (!work_.empty()) {
      job = std::move(work_.front());
      work_.pop_front();
    } else {
      auto next = timers_.end();
      for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (next == timers_.end() || it->second.due < next->second.due) next = it;
      }
      if (next == timers_.end() || next->second.due > clock_.Now()) return false;
      std::shared_ptr<std::function<void()>> work = next->second.work;
      if (next->second.repeat.count() > 0) {
        next->second.due += next->second.repeat;
      } else {
        timers_.erase(next);
      }
      job = [work] { (*work)(); };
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

void ManualRunLoop::AdvanceBy(std::chrono::milliseconds span) {
  const auto target = clock_.Now() + std::chrono::duration_cast<std::chrono::microseconds>(span);
  RunUntilIdle();
  for (;;) {
    std::chrono::microseconds next_due = target;
    {
      std::lock_guard lock(mutex_);
      for (const auto& [id, timer] : timers_) {
        if (timer.due < next_due) next_due = timer.due;
      }
    }
    if (next_due > clock_.Now()) clock_.Advance(next_due - clock_.Now());
    RunUntilIdle();
    if (clock_.Now() >= target) break;
  }
}
