#pragma once

#include <map>
#include <utility>

#include "DelayedQueue.h"

namespace Corvalle_Uninstaller {

// Delayed work in virtual time: nothing runs until Advance moves the time past its due time.
class ManualDelayedQueue : public DelayedQueue {
 public:
  void PostAfter(std::chrono::milliseconds delay, std::function<void()> work) override;
  // Moves the time on by `step`, running each piece of work as its time comes (also work posted
  // meanwhile that falls due within the step); answers how many ran.
  int Advance(std::chrono::milliseconds step);
  std::size_t Pending() const { return work_.size(); }

 private:
  std::chrono::milliseconds now_{0};
  std::multimap<std::chrono::milliseconds, std::function<void()>> work_;
};

}  // namespace Corvalle_Uninstaller
