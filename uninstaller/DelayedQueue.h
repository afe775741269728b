#pragma once

#include <chrono>
#include <functional>

namespace Corvalle_Uninstaller {

// Runs work on the main thread after a delay; work due at the same time runs in posting order.
class DelayedQueue {
 public:
  virtual ~DelayedQueue() = default;
  virtual void PostAfter(std::chrono::milliseconds delay, std::function<void()> work) = 0;
};

}  // namespace Corvalle_Uninstaller
