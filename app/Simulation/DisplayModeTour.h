#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "Manager/CameraManagerTypes.h"
#include "dispatch/Scheduler.h"

// The unattended run's walk through every display mode: each mode is set, shown for `dwell` and
// then until `settled` says its picture is there (asked every 100 ms; a mode that has not
// settled within `settleBound` goes to `unsettled`), and photographed before the next one is set;
// after the last photograph `finished` runs. All callbacks run where the scheduler runs its work
// (the main queue in the program).
class DisplayModeTour {
 public:
  struct Steps {
    std::function<void(Display)> setMode;
    std::function<void(Display, const std::string& name)> photograph;
    std::function<void()> finished;
    std::function<bool(Display)> settled = nullptr;  // none: the dwell alone
    std::function<void(Display)> unsettled = nullptr;
  };

  static constexpr std::chrono::milliseconds kSettlePoll{100};

  // Every mode the window offers, in menu order.
  static const std::vector<Display>& allModes();
  // "compose", "focus", ... as used in file names.
  static std::string nameOf(Display mode);

  DisplayModeTour(Scheduler& scheduler, std::chrono::microseconds dwell, Steps steps,
                  std::chrono::microseconds settleBound = std::chrono::seconds(20));
  // Starts at the first mode; a second call changes nothing.
  void start();
  bool isRunning() const { return running_; }

 private:
  void show(std::size_t index);
  void awaitSettled(std::size_t index);
  void leave(std::size_t index);

  Scheduler& scheduler_;
  std::chrono::microseconds dwell_;
  Steps steps_;
  std::chrono::microseconds settleBound_;
  std::chrono::microseconds shownAt_{0};
  Timer timer_;
  bool running_ = false;
  bool started_ = false;
};
