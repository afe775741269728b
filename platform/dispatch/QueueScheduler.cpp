#include "dispatch/QueueScheduler.h"

#include <algorithm>

QueueScheduler::QueueScheduler(MainQueue& target) : target_(target), thread_([this] { run(); }) {}

QueueScheduler::~QueueScheduler() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (auto& entry : entries_) entry.cancelled->store(true);
  }
  changed_.notify_all();
  thread_.join();
}

Timer QueueScheduler::add(std::chrono::microseconds delay, std::chrono::microseconds period,
                          std::function<void()> work) {
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard lock(mutex_);
    entries_.push_back({clock_.Now() + delay, period, cancelled,
                        std::make_shared<std::function<void()>>(std::move(work))});
  }
  changed_.notify_all();
  return Timer(cancelled);
}

void QueueScheduler::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    std::erase_if(entries_, [](const Entry& entry) { return entry.cancelled->load(); });
    auto next = std::min_element(entries_.begin(), entries_.end(),
                                 [](const Entry& a, const Entry& b) { return a.due < b.due; });
    if (next == entries_.end()) {
      changed_.wait(lock);
      continue;
    }
    const auto now = clock_.Now();
    if (next->due > now) {
      changed_.wait_for(lock, next->due - now);
      continue;
    }
    auto cancelled = next->cancelled;
    auto work = next->work;
    const bool oneShot = next->period.count() == 0;
    if (oneShot) {
      entries_.erase(next);
    } else {
      next->due = next->due + next->period > now ? next->due + next->period : now + next->period;
    }
    target_.Post([cancelled, work, oneShot] {
      if (cancelled->load()) return;
      (*work)();
      if (oneShot) cancelled->store(true);
    });
  }
}
