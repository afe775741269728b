#include "DisplayModeTour.h"

const std::vector<Display>& DisplayModeTour::allModes() {
  static const std::vector<Display> modes = {Display::compose,  Display::focus,         Display::grid,
                                             Display::presentation, Display::speaker, Display::singleSpeaker,
                                             Display::topDown,  Display::twoGroup,      Display::panorama,
                                             Display::bodyFit,  Display::audioFit};
  return modes;
}

std::string DisplayModeTour::nameOf(Display mode) { return std::string(DisplayName(mode)); }

DisplayModeTour::DisplayModeTour(Scheduler& scheduler, std::chrono::microseconds dwell, Steps steps)
    : scheduler_(scheduler), dwell_(dwell), steps_(std::move(steps)) {}

void DisplayModeTour::start() {
  if (started_) return;
  started_ = running_ = true;
  show(0);
}

void DisplayModeTour::show(std::size_t index) {
  const auto& modes = allModes();
  if (index >= modes.size()) {
    running_ = false;
    if (steps_.finished) steps_.finished();
    return;
  }
  const Display mode = modes[index];
  if (steps_.setMode) steps_.setMode(mode);
  timer_ = scheduler_.scheduleAfter(dwell_, [this, mode, index] {
    if (steps_.photograph) steps_.photograph(mode, nameOf(mode));
    show(index + 1);
  });
}
