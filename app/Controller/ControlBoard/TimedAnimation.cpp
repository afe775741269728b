#include "Controller/ControlBoard/TimedAnimation.h"

#include <algorithm>
#include <utility>

void TimedAnimation::start(std::chrono::microseconds duration, TimingCurve curve, std::function<void(double)> step,
                           std::function<void()> done) {
  timer_.cancel();
  if (duration.count() <= 0) {
    if (step) step(1.0);
    if (done) done();
    return;
  }
  startedAt_ = scheduler_.clock().Now();
  duration_ = duration;
  curve_ = curve;
  step_ = std::move(step);
  done_ = std::move(done);
  timer_ = scheduler_.scheduleRepeating(kFrameTick, [this] { tick(); });
}

void TimedAnimation::tick() {
  const auto elapsed = scheduler_.clock().Now() - startedAt_;
  const double p = std::clamp(static_cast<double>(elapsed.count()) / static_cast<double>(duration_.count()), 0.0, 1.0);
  if (step_) step_(ease(curve_, p));
  if (p < 1.0) return;
  timer_.cancel();
  // `done` may start the next animation on this object, which replaces step_ and done_.
  auto done = std::move(done_);
  done_ = nullptr;
  if (done) done();
}

double TimedAnimation::ease(TimingCurve curve, double p) {
  if (!(p > 0.0)) return 0.0;
  if (p >= 1.0) return 1.0;
  if (curve == TimingCurve::linear) return p;
  // x(s) = 3(1-s)^2 s 0.42 + 3(1-s) s^2 + s^3, y(s) = 3(1-s) s^2 + s^3; find s with x(s) = p.
  auto x = [](double s) { return 3 * (1 - s) * (1 - s) * s * 0.42 + 3 * (1 - s) * s * s + s * s * s; };
  double lo = 0.0, hi = 1.0;
  for (int i = 0; i < 40; ++i) {
    const double mid = (lo + hi) / 2;
    (x(mid) < p ? lo : hi) = mid;
  }
  const double s = (lo + hi) / 2;
  return 3 * (1 - s) * s * s + s * s * s;
}
