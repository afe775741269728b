#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Manager/Languages.h"
#include "appinfo/AppInfo.h"
#include "paths/PathResolver.h"
#include "system/SystemInfo.h"

class LogManager;

// The display texts. Each lookup chooses the table afresh from the locale's collation
// identifier ("en" when there is none): the bundled "zh-Hans" or "zh-Hant" table when the
// identifier contains that text, else "en"; a table in the installed folder
// <system config>/<bundle name>/localizable/ takes its place: one whose name (without extension)
// the identifier contains, else the installed "en". A table that is missing or unreadable reads
// as empty; a missing key yields the key. Nothing is cached. Safe from any thread.
class LanguageManager {
 public:
  LanguageManager(const AppInfo& app, const PathResolver& paths, const SystemInfo& system, LogManager& log);

  static LanguageManager& shared();

  Languages languages() const { return languages_; }

  // The current table; an empty object when none can be read.
  nlohmann::json getlocalizedJSON() const;
  // Full paths of the installed folder's entries (without ".DS_Store"), sorted by name; empty
  // (and an error line) when the folder cannot be listed.
  std::vector<std::filesystem::path> getLocalizableList() const;

  std::string localizedString(std::string_view key) const;
  // The table's "presets_name" element at index, else the name itself.
  std::string presetDisplayName(std::string_view name, long long index) const;
  // "cn_" + name for the bundle named "Vistrel Studio" under a simplified-Chinese locale.
  std::string localizedImageName(std::string_view name) const;

 private:
  std::string collationIdentifier() const;

  const AppInfo& app_;
  const PathResolver& paths_;
  const SystemInfo& system_;
  LogManager& log_;
  const Languages languages_ = Languages::system;
};
