#include "dispatch/ManualScheduler.h"

#include <algorithm>

ManualScheduler::ManualScheduler(std::chrono::microseconds start) : clock_(start) {}

Timer ManualScheduler::add(std::chrono::microseconds delay, std::chrono::microseconds period,
                           std::function<void()> work) {
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(mutex_);
  entries_.push_back({clock_.Now() + delay, period, nextOrder_++, cancelled,
                      std::make_shared<std::function<void()>>(std::move(work))});
  return Timer(cancelled);
}

std::size_t ManualScheduler::advance(std::chrono::microseconds step) {
  const auto target = clock_.Now() + std::max(step, std::chrono::microseconds{0});
  std::size_t runs = 0;
  for (;;) {
    std::shared_ptr<std::function<void()>> work;
    {
      std::lock_guard lock(mutex_);
      std::erase_if(entries_, [](const Entry& entry) { return entry.cancelled->load(); });
      auto next = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
      });
      if (next == entries_.end() || next->due > target) break;
      if (next->due > clock_.Now()) clock_.Advance(next->due - clock_.Now());
      work = next->work;
      if (next->period.count() > 0) {
        next->due += next->period;
        next->order = nextOrder_++;
      } else {
        next->cancelled->store(true);
      }
    }
    (*work)();
    ++runs;
  }
  if (target > clock_.Now()) clock_.Advance(target - clock_.Now());
  return runs;
}

std::size_t ManualScheduler::pending() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& entry) { return !entry.cancelled->load(); }));
}
