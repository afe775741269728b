#pragma once

#include "MainWindowPorts.h"
#include "Manager/LogManager.h"

// The window's version check and usage report, not yet sent to the web service: each request is
// logged and gets no answer (the window never waits for one).
class LoggedUsageReporter final : public main_window::UsageReporter {
 public:
  explicit LoggedUsageReporter(LogManager& log) : log_(log) {}
  void versionCheck(const main_window::VersionCheckRequest& request, std::function<void(std::string)>) override {
    log_.debug("versionCheck not sent: action " + std::to_string(request.action) + ", length " +
               std::to_string(request.length) + ", version " + request.version);
  }

 private:
  LogManager& log_;
};
