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
  // How long each display mode is shown in an unattended run, at least.
  double modeSeconds = 1.0;
  // In an unattended run, each display mode also waits until this many output pictures of it
  // reached the relay (the grid until it holds everyone it can), within a bound; 0: time alone.
  int modeFrames = 0;
  // Run unattended (switch modes, take screenshots, quit) even with a display.
  bool unattended = false;
  // The web service's address ("http://" or "https://", ending in "/"); also the setting
  // "WebServiceAddress"; empty: the address the build was configured with.
  std::string webServiceAddress;

  static constexpr const char* kSimulatedCameraKey = "SimulatedCamera";
  static constexpr const char* kWebServiceAddressKey = "WebServiceAddress";
  static const char* usage();
  // Empty with `error` set for a bad command line.
  static std::optional<LaunchOptions> parse(const std::vector<std::string>& arguments, std::string& error);
  // An http or https address with a host, given a final "/" when it has none; empty otherwise.
  static std::string webServiceAddressFrom(const std::string& text);
  // The settings turn the simulated camera on and give the web service's address when the
  // command line did not. A setting's address that is not one is passed over; `ignored` says so.
  void applySettings(const UserDefaults& defaults, std::string* ignored = nullptr);
};
