#include "LaunchOptions.h"

#include <cmath>
#include <cstdlib>

#include "defaults/UserDefaults.h"

const char* LaunchOptions::usage() {
  return "usage: corvalle [--simulated-camera] [--clip FILE] [--output FOLDER] [--relay-socket PATH]\n"
         "                [--mode-seconds SECONDS] [--unattended]\n";
}

std::optional<LaunchOptions> LaunchOptions::parse(const std::vector<std::string>& arguments, std::string& error) {
  LaunchOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool hasValue = i + 1 < arguments.size();
    if (argument == "--simulated-camera") {
      options.simulatedCamera = true;
    } else if (argument == "--unattended") {
      options.unattended = true;
    } else if ((argument == "--clip" || argument == "--output" || argument == "--relay-socket" ||
                argument == "--mode-seconds") && !hasValue) {
      error = argument + " needs a value";
      return std::nullopt;
    } else if (argument == "--clip") {
      options.clip = arguments[++i];
    } else if (argument == "--output") {
      options.outputDir = arguments[++i];
    } else if (argument == "--relay-socket") {
      options.relaySocket = arguments[++i];
    } else if (argument == "--mode-seconds") {
      const std::string& text = arguments[++i];
      char* end = nullptr;
      const double seconds = std::strtod(text.c_str(), &end);
      if (text.empty() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > 3600) {
        error = "--mode-seconds takes a number of seconds above 0 and up to 3600, not \"" + text + "\"";
        return std::nullopt;
      }
      options.modeSeconds = seconds;
    } else {
      error = "unknown argument \"" + argument + "\"";
      return std::nullopt;
    }
  }
  return options;
}

void LaunchOptions::applySettings(const UserDefaults& defaults) {
  if (!simulatedCamera) simulatedCamera = defaults.Bool(kSimulatedCameraKey).value_or(false);
}
