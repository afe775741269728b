/*
 * Enqueueing starts a transfer only when none is running; after that each completion pops the head
 * and starts the next, so the queue drains itself. The command in flight stays at the front until
 * it finishes.
 */
#include "Manager/UVCCommandQueue.h"

#include <optional>

void UVCCommandQueue::enqueueUVCEvent(UVCMode mode, float value) {
  bool sameMode = false;
  std::optional<std::size_t> replaceable;
  for (std::size_t i = 0; i < uvcQueue_.size(); ++i) {
    if (uvcQueue_[i].mode != mode) continue;
    sameMode = true;
    const bool waiting = !(inCheckUVCProcess_ && i == 0);
    // NaN differs from everything, itself included.
    if (waiting && !(uvcQueue_[i].value == value)) replaceable = i;
  }
  // With only 0.2 in flight, a new 0.5 is still queued, while another 0.2 is dropped.
  if (sameMode && !replaceable) {
    bool anyDifferent = false;
    for (std::size_t i = 0; i < uvcQueue_.size(); ++i) {
      if (uvcQueue_[i].mode == mode && !(uvcQueue_[i].value == value)) anyDifferent = true;
    }
    if (!anyDifferent) return;
  }
  if (replaceable) uvcQueue_.erase(uvcQueue_.begin() + static_cast<std::ptrdiff_t>(*replaceable));
  uvcQueue_.push_back({mode, value});
  checkUVCQueue();
}

void UVCCommandQueue::checkUVCQueue() {
  if (inCheckUVCProcess_ || uvcQueue_.empty()) return;
  inCheckUVCProcess_ = true;
  const std::size_t generation = ++generation_;
  // A copy stays valid even if `done` runs inside transfer_ and pops the front.
  const UVCEvent head = uvcQueue_.front();
  transfer_(head, [this, generation] { finishHead(generation); });
}

void UVCCommandQueue::finishHead(std::size_t generation) {
  // A second call of the same `done` must not pop a later command.
  if (generation != generation_ || !inCheckUVCProcess_) return;
  if (!uvcQueue_.empty()) uvcQueue_.pop_front();
  // Cleared first, or checkUVCQueue would return without starting the next command.
  inCheckUVCProcess_ = false;
  checkUVCQueue();
}
