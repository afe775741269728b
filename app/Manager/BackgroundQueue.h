#pragma once

#include <functional>
#include <string>

#include "dispatch/MainQueue.h"
#include "dispatch/SerialQueue.h"

// Background work for the camera-control classes, posted to one worker thread of its own.
// Destroying it runs what was already posted, then ends the thread.
class BackgroundQueue : public MainQueue {
 public:
  explicit BackgroundQueue(std::string name) : queue_(std::move(name)) {}
  void Post(std::function<void()> work) override { queue_.Post(std::move(work)); }
  // Returns once everything posted before it has run.
  void Flush() { queue_.PostAndWait([] {}); }

 private:
  SerialQueue queue_;
};
