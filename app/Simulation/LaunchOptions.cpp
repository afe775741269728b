/*
 * Builds the options in two steps: parse reads the command line and stops at the first bad
 * argument, then applySettings lets the stored settings fill the camera switch and the web service
 * address where they are still unset. Both send an address through webServiceAddressFrom, where an
 * empty result means refusal.
 */
#include "LaunchOptions.h"

#include <cmath>
#include <cstdlib>

#include "defaults/UserDefaults.h"

const char* LaunchOptions::usage() {
  return "usage: corvalle [--simulated-camera] [--clip FILE] [--output FOLDER] [--relay-socket PATH]\n"
         "                [--mode-seconds SECONDS] [--mode-frames COUNT] [--unattended]\n"
         "                [--web-service ADDRESS]\n";
}

std::optional<LaunchOptions> LaunchOptions::parse(const std::vector<std::string>& arguments, std::string& error) {
  // Starts from the defaults; when an option is repeated, the later value replaces the earlier
  // one.
  LaunchOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // An option that takes a value is refused below when nothing follows it, so each
    // arguments[++i] stays in range. The next argument is taken as it stands: "--clip
    // --unattended" makes the clip path "--unattended".
    const bool hasValue = i + 1 < arguments.size();
    if (argument == "--simulated-camera") {
      options.simulatedCamera = true;
    } else if (argument == "--unattended") {
      options.unattended = true;
    } else if ((argument == "--clip" || argument == "--output" || argument == "--relay-socket" ||
                argument == "--mode-seconds" || argument == "--mode-frames" || argument == "--web-service") &&
               !hasValue) {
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
      // NaN would pass both range comparisons, so isfinite has to refuse it; *end refuses trailing
      // text, as in "2s".
      if (text.empty() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > 3600) {
        error = "--mode-seconds takes a number of seconds above 0 and up to 3600, not \"" + text + "\"";
        return std::nullopt;
      }
      options.modeSeconds = seconds;
    } else if (argument == "--mode-frames") {
      const std::string& text = arguments[++i];
      char* end = nullptr;
      const long count = std::strtol(text.c_str(), &end, 10);
      // strtol turns an empty text into 0, which is in range, so emptiness is tested separately.
      // An overflowing number comes back as the limit of long and fails the range test.
      if (text.empty() || *end != '\0' || count < 0 || count > 10000) {
        error = "--mode-frames takes a count of pictures from 0 to 10000, not \"" + text + "\"";
        return std::nullopt;
      }
      options.modeFrames = static_cast<int>(count);
    } else if (argument == "--web-service") {
      const std::string& text = arguments[++i];
      options.webServiceAddress = webServiceAddressFrom(text);
      if (options.webServiceAddress.empty()) {
        error = "--web-service takes an http:// or https:// address, not \"" + text + "\"";
        return std::nullopt;
      }
    } else {
      error = "unknown argument \"" + argument + "\"";
      return std::nullopt;
    }
  }
  return options;
}

std::string LaunchOptions::webServiceAddressFrom(const std::string& text) {
  for (const char* scheme : {"http://", "https://"}) {
    const std::string prefix = scheme;
    if (text.rfind(prefix, 0) != 0) continue;
    const std::string rest = text.substr(prefix.size());
    if (rest.empty() || rest[0] == '/' || rest.find_first_of(" \t\r\n") != std::string::npos) return {};
    return text.back() == '/' ? text : text + "/";
  }
  return {};
}

void LaunchOptions::applySettings(const UserDefaults& defaults, std::string* ignored) {
  // The setting can turn the simulated camera on, but a false one does not undo the command line's
  // switch.
  if (!simulatedCamera) simulatedCamera = defaults.Bool(kSimulatedCameraKey).value_or(false);
  if (webServiceAddress.empty()) {
    if (const auto text = defaults.String(kWebServiceAddressKey)) {
      webServiceAddress = webServiceAddressFrom(*text);
      // The field stays empty after a refusal, just as if the setting were absent.
      if (webServiceAddress.empty() && ignored) {
        *ignored = std::string("the setting ") + kWebServiceAddressKey + " is not an http:// or https:// address: \"" +
                   *text + "\"";
      }
    }
  }
}
