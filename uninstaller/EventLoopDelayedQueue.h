#pragma once

#include <QObject>

#include "DelayedQueue.h"

namespace Corvalle_Uninstaller {

// Delayed work on the Qt event loop: work still pending when the loop ends never runs.
class EventLoopDelayedQueue : public DelayedQueue {
 public:
  void PostAfter(std::chrono::milliseconds delay, std::function<void()> work) override;

 private:
  QObject context_;
};

}  // namespace Corvalle_Uninstaller
