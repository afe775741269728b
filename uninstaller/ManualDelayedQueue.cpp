/*
 * Work sits in a multimap keyed by due time, which keeps equal times in posting order, and Advance
 * takes it from the front.
 */
#include "ManualDelayedQueue.h"

namespace Corvalle_Uninstaller {

void ManualDelayedQueue::PostAfter(std::chrono::milliseconds delay, std::function<void()> work) {
  work_.emplace(now_ + std::max(delay, std::chrono::milliseconds{0}), std::move(work));
}

int ManualDelayedQueue::Advance(std::chrono::milliseconds step) {
  const std::chrono::milliseconds end = now_ + std::max(step, std::chrono::milliseconds{0});
  int ran = 0;
  while (!work_.empty() && work_.begin()->first <= end) {
    auto next = work_.begin();
    // Work posted by this piece counts from here: due at 1 s, posting 1 s more, it falls due at 2
    // s.
    now_ = next->first;
    std::function<void()> work = std::move(next->second);
    work_.erase(next);
    work();
    ++ran;
  }
  now_ = end;
  return ran;
}

}  // namespace Corvalle_Uninstaller
