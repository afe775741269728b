#include <gtest/gtest.h>

#include <map>

#include "system/LinuxSystemInfo.h"

namespace {

TEST(LinuxSystemInfo, CollationFromLocaleNames) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"zh_CN.UTF-8", "zh-Hans"}, {"zh_SG", "zh-Hans"},    {"zh_TW.UTF-8", "zh-Hant"},
      {"zh_HK.UTF-8", "zh-Hant"}, {"zh_MO", "zh-Hant"},    {"zh-Hant-CN", "zh-Hant"},
      {"zh_CN@Hant", "zh-Hant"},  {"en_GB.UTF-8", "en"},   {"fr_FR@euro", "fr"},
      {"C", std::nullopt},        {"POSIX", std::nullopt}, {"C.UTF-8", std::nullopt},
  };
  for (const auto& [locale, expected] : cases) {
    SCOPED_TRACE(locale);
    EXPECT_EQ(LinuxSystemInfo::CollationFromLocale(locale), expected);
  }
}

TEST(LinuxSystemInfo, FirstSetLocaleVariableDecides) {
  auto with = [](std::map<std::string, std::string> values) {
    return LinuxSystemInfo([values](const char* name) -> std::optional<std::string> {
      if (auto it = values.find(name); it != values.end()) return it->second;
      return std::nullopt;
    });
  };
  EXPECT_EQ(with({{"LC_ALL", ""}, {"LC_COLLATE", "zh_TW.UTF-8"}, {"LANG", "en_US"}}).CollationIdentifier(), "zh-Hant");
  EXPECT_EQ(with({{"LANG", "fr_FR.UTF-8"}}).CollationIdentifier(), "fr");
  EXPECT_EQ(with({}).CollationIdentifier(), std::nullopt);
}

TEST(LinuxSystemInfo, OsTextKeepsTheNumericRelease) {
  EXPECT_EQ(LinuxSystemInfo::OsTextFromRelease("6.1.0-18-amd64"), "Linux 6.1.0");
  EXPECT_EQ(LinuxSystemInfo::OsTextFromRelease("5.15.90.1-microsoft"), "Linux 5.15.90.1");
  EXPECT_EQ(LinuxSystemInfo::OsTextFromRelease("6.7."), "Linux 6.7");
  EXPECT_EQ(LinuxSystemInfo().OsVersionText().rfind("Linux ", 0), 0u);
}

}  // namespace
