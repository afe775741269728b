#pragma once

#include <filesystem>
#include <string>
#include <vector>

// What a program asks of the desktop: open a web page in the user's browser, start another
// program, end itself. Called on the main thread.
class Desktop {
 public:
  struct LaunchResult {
    bool started = false;
    std::string error;  // why not, when not started
  };

  virtual ~Desktop() = default;

  // Opens the address with the desktop's default handler, but only an absolute http or https
  // address with a host (IsOpenableWebAddress); answers whether it was handed over.
  virtual bool openWebAddress(const std::string& address) = 0;
  // Starts the executable detached from this process, with the arguments as given (no shell).
  virtual LaunchResult launchDetached(const std::filesystem::path& executable,
                                      const std::vector<std::string>& arguments) = 0;
  // Asks the program to quit; the quit hook runs as for any quit.
  virtual void terminate() = 0;
};
