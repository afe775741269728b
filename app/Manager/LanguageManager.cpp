#include "Manager/LanguageManager.h"

#include <algorithm>
#include <array>

#include "Manager/AppEnvironment.h"
#include "Manager/LogManager.h"
#include "files/AtomicFile.h"

namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

constexpr std::array<std::string_view, 1> kImageNameBundles{"Vistrel Studio"};

}  // namespace

LanguageManager::LanguageManager(const AppInfo& app, const PathResolver& paths, const SystemInfo& system,
                                 LogManager& log)
    : app_(app), paths_(paths), system_(system), log_(log) {}

LanguageManager& LanguageManager::shared() {
  static LanguageManager instance(AppEnvironment::shared().app(), AppEnvironment::shared().paths(),
                                  AppEnvironment::shared().system(), LogManager::shared());
  return instance;
}

std::string LanguageManager::collationIdentifier() const {
  auto collation = system_.CollationIdentifier();
  return collation && !collation->empty() ? *collation : "en";
}

std::vector<std::filesystem::path> LanguageManager::getLocalizableList() const {
  // The installed tables lie in the program's installed-settings folder (the first root that
  // has it); a bundle without a name looks in the first root itself.
  ResolvedPath installed = app_.bundleName.empty() ? paths_.SystemConfigRoot() : paths_.InstalledSettingsDir(app_.bundleName);
  if (!installed) return {};
  const std::filesystem::path folder = installed.path / "localizable";
  std::vector<std::filesystem::path> entries;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (it->path().filename() == ".DS_Store") continue;
    entries.push_back(it->path());
  }
  if (error) {
    log_.error("Error while enumerating files " + folder.string() + ": " + error.message());
    return {};
  }
  // The folder's own order is not stable on Linux; the choice must not depend on it.
  std::sort(entries.begin(), entries.end());
  return entries;
}

nlohmann::json LanguageManager::getlocalizedJSON() const {
  const std::string collation = collationIdentifier();
  std::filesystem::path candidate = app_.Resource("en", "json");
  if (Contains(collation, "zh-Hans")) {
    candidate = app_.Resource("zh-Hans", "json");
  } else if (Contains(collation, "zh-Hant")) {
    candidate = app_.Resource("zh-Hant", "json");
  }

  const auto installed = getLocalizableList();
  if (!installed.empty()) {
    std::filesystem::path chosen;
    for (const auto& entry : installed) {
      if (Contains(collation, entry.stem().string())) chosen = entry;
    }
    // The English fallback is the table named "en", not any path that happens to hold "en".
    if (chosen.empty()) {
      for (const auto& entry : installed) {
        if (entry.stem() == "en") chosen = entry;
      }
    }
    if (!chosen.empty()) candidate = chosen;
  }
  if (candidate.empty()) return nlohmann::json::object();

  std::string text;
  if (std::string failure = ReadWholeFile(candidate, text); !failure.empty()) {
    log_.error("Get string file error: " + failure);
    return nlohmann::json::object();
  }
  nlohmann::json table;
  try {
    table = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& failure) {
    log_.error(std::string("String to JSON error: ") + failure.what());
    return nlohmann::json::object();
  }
  if (!table.is_object()) return nlohmann::json::object();
  return table;
}

std::string LanguageManager::localizedString(std::string_view key) const {
  const nlohmann::json table = getlocalizedJSON();
  if (auto it = table.find(std::string(key)); it != table.end() && it->is_string()) return it->get<std::string>();
  return std::string(key);
}

std::string LanguageManager::presetDisplayName(std::string_view name, long long index) const {
  const nlohmann::json table = getlocalizedJSON();
  auto names = table.find("presets_name");
  if (names == table.end() || !names->is_array() || index < 0 || index >= static_cast<long long>(names->size())) {
    return std::string(name);
  }
  const bool allText = std::all_of(names->begin(), names->end(), [](const auto& item) { return item.is_string(); });
  if (!allText) return std::string(name);
  return (*names)[static_cast<std::size_t>(index)].get<std::string>();
}

std::string LanguageManager::localizedImageName(std::string_view name) const {
  const bool listed = std::find(kImageNameBundles.begin(), kImageNameBundles.end(), app_.bundleName) !=
                      kImageNameBundles.end();
  if (listed && Contains(collationIdentifier(), "zh-Hans")) return "cn_" + std::string(name);
  return std::string(name);
}
