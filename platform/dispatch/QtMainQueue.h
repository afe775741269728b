#pragma once

#include <memory>

#include "dispatch/MainQueue.h"

class QObject;

// The main queue of a Qt program: work runs on the thread of the event loop that created the
// queue (create it on the main thread, after the application object). Posts from one thread run
// in posting order. Work still pending when the queue is destroyed is dropped, never run.
class QtMainQueue : public MainQueue {
 public:
  QtMainQueue();
  ~QtMainQueue() override;

  void Post(std::function<void()> work) override;

 private:
  std::unique_ptr<QObject> context_;
};
