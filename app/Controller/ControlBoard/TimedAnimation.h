#pragma once

#include <chrono>
#include <functional>

#include "dispatch/Scheduler.h"

enum class TimingCurve { linear, easeIn };

// One value animation on a scheduler, so controls animate in virtual time under test. `step`
// gets the eased progress from 0 to 1 on every frame tick and exactly once with 1 at the end;
// `done` runs after that. Starting again or stopping drops the running animation without its
// `done`. A duration of zero or less finishes at once, inside start(). Same thread as the
// scheduler's work (the main thread in the program).
class TimedAnimation {
 public:
  static constexpr std::chrono::microseconds kFrameTick{16667};

  explicit TimedAnimation(Scheduler& scheduler) : scheduler_(scheduler) {}
  TimedAnimation(const TimedAnimation&) = delete;
  TimedAnimation& operator=(const TimedAnimation&) = delete;

  void start(std::chrono::microseconds duration, TimingCurve curve, std::function<void(double)> step,
             std::function<void()> done = {});
  void stop() { timer_.cancel(); }
  bool isRunning() const { return timer_.isActive(); }

  // The curve's value at linear progress p in [0, 1]; ease-in is the cubic Bezier
  // (0.42, 0), (1, 1).
  static double ease(TimingCurve curve, double p);

 private:
  void tick();

  Scheduler& scheduler_;
  Timer timer_;
  std::chrono::microseconds startedAt_{0};
  std::chrono::microseconds duration_{0};
  TimingCurve curve_ = TimingCurve::linear;
  std::function<void(double)> step_;
  std::function<void()> done_;
};
