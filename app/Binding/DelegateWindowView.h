#pragma once

#include <chrono>

#include "AppDelegate.h"
#include "MainWindowPorts.h"
#include "dispatch/Clock.h"

// What the application delegate holds for the window. The delegate keeps its start on the
// program's steady clock; the window wants a wall-clock time, so the start is placed that far
// before the wall clock's now.
class DelegateWindowView final : public main_window::AppDelegateView {
 public:
  DelegateWindowView(const AppDelegate& delegate, const Clock& clock) : delegate_(delegate), clock_(clock) {}

  std::optional<std::chrono::system_clock::time_point> appStartTime() const override {
    if (!delegate_.appStartTime) return std::nullopt;
    const auto since = clock_.Now() - *delegate_.appStartTime;
    return std::chrono::system_clock::now() - std::chrono::duration_cast<std::chrono::system_clock::duration>(since);
  }
  std::optional<CompanyModel> companyModel() const override { return delegate_.companyModel; }

 private:
  const AppDelegate& delegate_;
  const Clock& clock_;
};
