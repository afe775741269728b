#pragma once

#include <memory>
#include <string>
#include <thread>

#include "dispatch/Clock.h"
#include "hid/HidRunLoop.h"

// A HID run loop on a thread of its own, timed by a monotonic clock. Work posted before Stop
// but not yet run is dropped. An exception thrown by posted work is printed and swallowed.
class HidThread : public HidRunLoop {
 public:
  // `clock` must be a real clock (the loop sleeps on it) and outlive the thread.
  HidThread(std::string name, const Clock& clock);
  ~HidThread() override;
  HidThread(const HidThread&) = delete;
  HidThread& operator=(const HidThread&) = delete;

  void Post(std::function<void()> work) override;
  TimerId Schedule(std::chrono::milliseconds delay, std::chrono::milliseconds repeat,
                   std::function<void()> work) override;
  void Cancel(TimerId timer) override;
  void Stop() override;
  bool IsCurrent() const override;

 private:
  struct State;
  static void Run(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;  // shared with the thread, which may outlive this object
  std::thread thread_;
};
