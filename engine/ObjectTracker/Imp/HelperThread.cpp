/*
 * Runs one task at a time on a thread created at the first Start; task_, guarded by mutex_, stays
 * set until the task has returned, so null means finished.
 */
#include "ObjectTracker/Imp/HelperThread.h"

#include <system_error>

HelperThread::~HelperThread() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

bool HelperThread::Start(Task task, void* context) {
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread(&HelperThread::Loop, this);
    } catch (const std::system_error&) {
      // Nothing was stored, so the caller has to do the work itself.
      return false;
    }
  }
  {
    std::lock_guard lock(mutex_);
    task_ = task;
    context_ = context;
  }
  wake_.notify_one();
  return true;
}

void HelperThread::Wait() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return task_ == nullptr; });
}

bool HelperThread::WithdrawOrWait() {
  std::unique_lock lock(mutex_);
  // Once begun_ is set the task is using its context, so it can only be waited for.
  if (task_ != nullptr && !begun_) {
    task_ = nullptr;
    return true;
  }
  done_.wait(lock, [this] { return task_ == nullptr; });
  return false;
}

void HelperThread::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || task_ != nullptr; });
    if (task_ == nullptr) return;  // quit with nothing left to run
    const Task task = task_;
    void* const context = context_;
    begun_ = true;
    // Running unlocked lets WithdrawOrWait see begun_ meanwhile.
    lock.unlock();
    task(context);
    lock.lock();
    begun_ = false;
    // Cleared only now, so a context on the caller's stack must outlive Wait.
    task_ = nullptr;
    done_.notify_one();
  }
}
