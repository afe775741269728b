/*
 * Walks the display modes as a chain of timer callbacks: show sets a mode and waits out the dwell,
 * awaitSettled polls until the mode may be left, and leave photographs it and calls show with the
 * next index. The index travels in the timer closures, so no field holds the position.
 */
#include "DisplayModeTour.h"

const std::vector<Display>& DisplayModeTour::allModes() {
  static const std::vector<Display> modes = {Display::compose,  Display::focus,         Display::grid,
                                             Display::presentation, Display::speaker, Display::singleSpeaker,
                                             Display::topDown,  Display::twoGroup,      Display::panorama,
                                             Display::bodyFit,  Display::audioFit};
  return modes;
}

std::string DisplayModeTour::nameOf(Display mode) { return std::string(DisplayName(mode)); }

DisplayModeTour::DisplayModeTour(Scheduler& scheduler, std::chrono::microseconds dwell, Steps steps,
                                 std::chrono::microseconds settleBound)
    : scheduler_(scheduler), dwell_(dwell), steps_(std::move(steps)), settleBound_(settleBound) {}

void DisplayModeTour::start() {
  // started_ is not reset, so the walk runs once per object, even after it has finished.
  if (started_) return;
  started_ = running_ = true;
  show(0);
}

void DisplayModeTour::show(std::size_t index) {
  const auto& modes = allModes();
  if (index >= modes.size()) {
    // Cleared first, so the finished callback already sees isRunning() as false.
    running_ = false;
    if (steps_.finished) steps_.finished();
    return;
  }
  const Display mode = modes[index];
  if (steps_.setMode) steps_.setMode(mode);
  shownAt_ = scheduler_.clock().Now();
  timer_ = scheduler_.scheduleAfter(dwell_, [this, index] { awaitSettled(index); });
}

void DisplayModeTour::awaitSettled(std::size_t index) {
  const Display mode = allModes()[index];
  if (!steps_.settled || steps_.settled(mode)) {
    leave(index);
    return;
  }
  // The bound counts from shownAt_, dwell included: with 1 s of dwell and 20 s allowed, polling
  // lasts about 19 s.
  if (scheduler_.clock().Now() - shownAt_ >= settleBound_) {
    if (steps_.unsettled) steps_.unsettled(mode);
    leave(index);
    return;
  }
  timer_ = scheduler_.scheduleAfter(kSettlePoll, [this, index] { awaitSettled(index); });
}

void DisplayModeTour::leave(std::size_t index) {
  const Display mode = allModes()[index];
  if (steps_.photograph) steps_.photograph(mode, nameOf(mode));
  show(index + 1);
}
