#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "dispatch/MainQueue.h"

// A main queue that runs nothing until the owner drains it; any thread may post.
class ManualMainQueue : public MainQueue {
 public:
  void Post(std::function<void()> work) override;

  // Runs posted work in order, including work posted while draining; answers how many ran.
  std::size_t Drain();
  // Runs the oldest posted work, if any; answers whether something ran.
  bool RunOne();
  std::size_t Pending() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> work_;
};
