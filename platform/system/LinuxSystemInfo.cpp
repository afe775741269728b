/*
 * Turns the kernel release and the locale variables into short identifiers. The two static
 * functions do the text work on plain strings; the members only fetch the input, from uname and
 * from the environment function given at construction.
 */
#include "system/LinuxSystemInfo.h"

#include <sys/utsname.h>

#include <cctype>
#include <cstdlib>
#include <utility>

LinuxSystemInfo::LinuxSystemInfo()
    : LinuxSystemInfo([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) return std::nullopt;
        return std::string(value);
      }) {}

LinuxSystemInfo::LinuxSystemInfo(Environment environment) : environment_(std::move(environment)) {}

std::string LinuxSystemInfo::OsTextFromRelease(const std::string& release) {
  std::string::size_type end = 0;
  // The cast matters: isdigit is undefined for a negative char.
  while (end < release.size() && (std::isdigit(static_cast<unsigned char>(release[end])) || release[end] == '.')) {
    ++end;
  }
  // The scan can stop just after a dot, as in "6.1.x", so trailing dots are dropped to give "6.1".
  std::string numeric = release.substr(0, end);
  while (!numeric.empty() && numeric.back() == '.') numeric.pop_back();
  return "Linux " + numeric;
}

std::string LinuxSystemInfo::OsVersionText() const {
  utsname name{};
  if (::uname(&name) != 0) return "Linux";
  return OsTextFromRelease(name.release);
}

std::optional<std::string> LinuxSystemInfo::CollationFromLocale(const std::string& locale) {
  // language[_TERRITORY][.codeset][@modifier]
  std::string base = locale.substr(0, locale.find_first_of(".@"));
  std::string modifier;
  if (auto at = locale.find('@'); at != std::string::npos) modifier = locale.substr(at + 1);
  if (base.empty() || base == "C" || base == "POSIX") return std::nullopt;
  std::string language = base.substr(0, base.find_first_of("_-"));
  std::string rest = base.size() > language.size() ? base.substr(language.size() + 1) : "";
  // A script outranks the territory: "zh_Hans_HK" gives zh-Hans, though "zh_HK" alone gives
  // zh-Hant. Plain "zh" falls to zh-Hans.
  if (language == "zh") {
    if (rest.find("Hant") != std::string::npos || modifier.find("Hant") != std::string::npos) return "zh-Hant";
    if (rest.find("Hans") != std::string::npos || modifier.find("Hans") != std::string::npos) return "zh-Hans";
    if (rest == "TW" || rest == "HK" || rest == "MO") return "zh-Hant";
    return "zh-Hans";
  }
  if (language.empty()) return std::nullopt;
  return language;
}

std::optional<std::string> LinuxSystemInfo::CollationIdentifier() const {
  for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    // The first non-empty variable decides even when it names no language: LC_ALL=C with
    // LANG=fr_FR gives nothing, not "fr".
    if (auto value = environment_(variable); value && !value->empty()) return CollationFromLocale(*value);
  }
  return std::nullopt;
}
