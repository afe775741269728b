#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "dispatch/MainQueue.h"
#include "dispatch/Scheduler.h"
#include "dispatch/SteadyClock.h"

// Timers on the steady clock whose work is posted to `target` when due (programs pass the main
// queue, so timer work runs there, in order with other main-queue work). One thread keeps the
// time. Work whose timer was cancelled before it ran is skipped even if already posted.
// Destroying the scheduler cancels everything; `target` must outlive it.
class QueueScheduler final : public Scheduler {
 public:
  explicit QueueScheduler(MainQueue& target);
  ~QueueScheduler() override;
  QueueScheduler(const QueueScheduler&) = delete;
  QueueScheduler& operator=(const QueueScheduler&) = delete;

  const Clock& clock() const override { return clock_; }

 private:
  struct Entry {
    std::chrono::microseconds due;
    std::chrono::microseconds period;
    std::shared_ptr<std::atomic<bool>> cancelled;
    std::shared_ptr<std::function<void()>> work;
  };
  Timer add(std::chrono::microseconds delay, std::chrono::microseconds period, std::function<void()> work) override;
  void run();

  MainQueue& target_;
  SteadyClock clock_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Entry> entries_;
  bool stopping_ = false;
  std::thread thread_;
};
