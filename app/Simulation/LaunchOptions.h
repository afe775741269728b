#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class UserDefaults;

// What the command line asks of the program. Unknown arguments are refused (Qt's own, such as
// -platform, are taken out by the application object first).
struct LaunchOptions {
  // Use the simulated camera instead of the attached one; also the setting "SimulatedCamera".
  bool simulatedCamera = false;
  // The clip the simulated camera plays; empty: the sample clip of the build.
  std::filesystem::path clip;
  // Where the unattended run writes its screenshots; empty: the working folder.
  std::filesystem::path outputDir;
  // The relay's socket; empty: the default path.
  std::string relaySocket;
  // How long each display mode is shown in an unattended run.
  double modeSeconds = 1.0;
  // Run unattended (switch modes, take screenshots, quit) even with a display.
  bool unattended = false;

  static constexpr const char* kSimulatedCameraKey = "SimulatedCamera";
  static const char* usage();
  // Empty with `error` set for a bad command line.
  static std::optional<LaunchOptions> parse(const std::vector<std::string>& arguments, std::string& error);
  // The setting turns the simulated camera on when the command line did not.
  void applySettings(const UserDefaults& defaults);
};
