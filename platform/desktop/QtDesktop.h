#pragma once

#include "desktop/Desktop.h"

// The desktop of a Qt program: web pages through QDesktopServices (the desktop's handler,
// started with an argument list), programs through QProcess::startDetached (no shell), quitting
// through QCoreApplication::quit().
class QtDesktop : public Desktop {
 public:
  bool openWebAddress(const std::string& address) override;
  LaunchResult launchDetached(const std::filesystem::path& executable,
                              const std::vector<std::string>& arguments) override;
  void terminate() override;
};
