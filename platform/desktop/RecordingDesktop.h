#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "desktop/Desktop.h"
#include "desktop/WebAddress.h"

// Test double: records every request. Addresses are judged as the real desktop judges them;
// launches answer `launchResult`.
class RecordingDesktop : public Desktop {
 public:
  struct Launch {
    std::filesystem::path executable;
    std::vector<std::string> arguments;
  };

  bool openWebAddress(const std::string& address) override {
    if (!IsOpenableWebAddress(address)) {
      refused.push_back(address);
      return false;
    }
    opened.push_back(address);
    events.push_back("open " + address);
    return true;
  }
  LaunchResult launchDetached(const std::filesystem::path& executable,
                              const std::vector<std::string>& arguments) override {
    launches.push_back({executable, arguments});
    events.push_back("launch " + executable.string());
    return launchResult;
  }
  void terminate() override {
    ++terminations;
    events.push_back("terminate");
  }

  std::vector<std::string> opened, refused, events;
  std::vector<Launch> launches;
  int terminations = 0;
  LaunchResult launchResult{true, {}};
};
