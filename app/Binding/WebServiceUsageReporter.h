#pragma once

#include "MainWindowPorts.h"

class TarrowinAPIManager;

// The window's version check and usage report, sent to the web service. The answer, when one
// comes, reaches `completion` as the answer model's text on the main thread; a failed request
// is logged by the client and gets no answer (the window never waits for one).
//
// Main thread only. The client outlives the reporter.
class WebServiceUsageReporter final : public main_window::UsageReporter {
 public:
  explicit WebServiceUsageReporter(TarrowinAPIManager& api) : api_(api) {}
  void versionCheck(const main_window::VersionCheckRequest& request,
                    std::function<void(std::string answer)> completion) override;

 private:
  TarrowinAPIManager& api_;
};
