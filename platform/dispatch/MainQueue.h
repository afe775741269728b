#pragma once

#include <functional>

// The queue that user-interface work and result deliveries run on. Programs bind it to their
// event loop; tests drain a ManualMainQueue by hand. Posted work runs in posting order.
class MainQueue {
 public:
  virtual ~MainQueue() = default;
  // Never blocks and never runs the work inline.
  virtual void Post(std::function<void()> work) = 0;
};
