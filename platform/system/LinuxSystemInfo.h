#pragma once

#include <functional>
#include <optional>
#include <string>

#include "system/SystemInfo.h"

// The running kernel (uname) and the locale of the environment: the first non-empty of LC_ALL,
// LC_COLLATE and LANG. Chinese locales map by script or region: Hans, zh_CN, zh_SG to
// "zh-Hans"; Hant, zh_TW, zh_HK, zh_MO to "zh-Hant"; other locales give their language code.
class LinuxSystemInfo : public SystemInfo {
 public:
  using Environment = std::function<std::optional<std::string>(const char* name)>;

  LinuxSystemInfo();
  explicit LinuxSystemInfo(Environment environment);

  std::string OsVersionText() const override;
  std::optional<std::string> CollationIdentifier() const override;

  // The mapping above for one locale name such as "zh_TW.UTF-8" or "fr_FR@euro".
  static std::optional<std::string> CollationFromLocale(const std::string& locale);
  // "Linux " and the leading digits-and-dots of a kernel release ("6.1.0-18-amd64" -> "Linux 6.1.0").
  static std::string OsTextFromRelease(const std::string& release);

 private:
  Environment environment_;
};
