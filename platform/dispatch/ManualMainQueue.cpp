#include "dispatch/ManualMainQueue.h"

#include <utility>

void ManualMainQueue::Post(std::function<void()> work) {
  if (!work) return;
  std::lock_guard lock(mutex_);
  work_.push_back(std::move(work));
}

bool ManualMainQueue::RunOne() {
  std::function<void()> next;
  {
    std::lock_guard lock(mutex_);
    if (work_.empty()) return false;
    next = std::move(work_.front());
    work_.pop_front();
  }
  next();  // outside the lock, so the work may post more
  return true;
}

std::size_t ManualMainQueue::Drain() {
  std::size_t ran = 0;
  while (RunOne()) ++ran;
  return ran;
}

std::size_t ManualMainQueue::Pending() const {
  std::lock_guard lock(mutex_);
  return work_.size();
}
