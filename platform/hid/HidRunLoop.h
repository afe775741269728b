#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

// The HID thread's loop: posted work and timers run on it one at a time, so everything that
// runs there is serialised without locks. Post, Schedule and Cancel may be called from any
// thread. After Stop nothing more runs and posting is ignored.
class HidRunLoop {
 public:
  using TimerId = std::uint64_t;

  virtual ~HidRunLoop() = default;

  virtual void Post(std::function<void()> work) = 0;
  // Runs `work` after `delay`, then every `repeat` when it is positive. Ids are never 0.
  virtual TimerId Schedule(std::chrono::milliseconds delay, std::chrono::milliseconds repeat,
                           std::function<void()> work) = 0;
  // A cancelled timer does not fire again, even when it was already due. Unknown ids are ignored.
  virtual void Cancel(TimerId timer) = 0;
  // Ends the loop; joins its thread unless called on it.
  virtual void Stop() = 0;
  virtual bool IsCurrent() const = 0;
};
