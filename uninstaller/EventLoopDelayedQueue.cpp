/*
 * Each call starts a single-shot timer tied to context_, so destroying the queue drops its pending
 * work.
 */
#include "EventLoopDelayedQueue.h"

#include <QTimer>

namespace Corvalle_Uninstaller {

void EventLoopDelayedQueue::PostAfter(std::chrono::milliseconds delay, std::function<void()> work) {
  QTimer::singleShot(delay, &context_, std::move(work));
}

}  // namespace Corvalle_Uninstaller
