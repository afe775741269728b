#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// A second thread to split one job in two: Start hands a task to it and returns at once, the
// caller does its own part meanwhile, and Wait blocks until the task has finished. The thread
// starts with the first task and is joined by the destructor. One owner thread at a time.
class HelperThread {
 public:
  using Task = void (*)(void* context);

  HelperThread() = default;
  ~HelperThread();
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;

  // False when no thread can be started: the caller then runs the task itself.
  bool Start(Task task, void* context);
  void Wait();
  // Takes the task back if the thread has not begun it (true: it never runs); otherwise waits
  // for it like Wait (false). For work that the caller may well finish alone.
  bool WithdrawOrWait();

 private:
  void Loop();

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  Task task_ = nullptr;
  void* context_ = nullptr;
  bool begun_ = false;
  bool quit_ = false;
};
