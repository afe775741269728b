#include "Manager/ConfigManager.h"

#include <cstdint>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "files/AtomicFile.h"

namespace {

// The file's JSON value, or nothing when it cannot be read or parsed (an empty path fails).
std::optional<nlohmann::json> readJson(const std::filesystem::path& path) {
  if (path.empty()) return std::nullopt;
  std::string bytes;
  if (!ReadWholeFile(path, bytes).empty()) return std::nullopt;
  nlohmann::json value = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

void takeText(const nlohmann::json& object, const char* key, std::string& field) {
  if (auto it = object.find(key); it != object.end() && it->is_string()) field = it->get<std::string>();
}

void takeInt(const nlohmann::json& object, const char* key, int& field) {
  const auto it = object.find(key);
  if (it == object.end()) return;
  if (it->is_number_integer() && !it->is_number_unsigned()) {
    const auto value = it->get<std::int64_t>();
    if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
      field = static_cast<int>(value);
  } else if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) field = static_cast<int>(value);
  }
}

void takeTextList(const nlohmann::json& object, const char* key, std::vector<std::string>& field) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_array()) return;
  std::vector<std::string> texts;
  for (const auto& entry : *it) {
    if (!entry.is_string()) return;
    texts.push_back(entry.get<std::string>());
  }
  field = std::move(texts);
}

}  // namespace

ConfigManager::ConfigManager(AppInfo bundle, const PathResolver& paths, const LogManager& log)
    : bundle_(std::move(bundle)), paths_(paths), log_(log) {}

void ConfigManager::loadUpdaterConfig() {
  const std::filesystem::path path = bundle_.Resource("Updater config", "json");
  if (!path.empty()) log_.info("loadUpdaterConfig from Bundle", "loadUpdaterConfig()");
  const auto json = readJson(path);
  if (!json) {
    log_.error("Load studio JSON error", "loadUpdaterConfig()");
    return;
  }
  if (!json->is_object()) return;
  takeText(*json, "company_no", companyNo);
  if (auto it = json->find("studio_name"); it != json->end() && it->is_string()) {
    studioName = it->get<std::string>();
    bundleName = studioName;
  }
  takeInt(*json, "vid_audio", vidAudio);
  takeInt(*json, "pid_audio", pidAudio);
}

void ConfigManager::loadCustomConfig() {
  std::filesystem::path path = bundle_.Resource("Custom config", "json");
  // A name that would leave the settings folder is not a folder name (the resolver refuses it).
  if (const ResolvedPath folder = paths_.InstalledSettingsDir(bundleName); folder) {
    const std::filesystem::path installed = folder.path / "config" / "Custom config.json";
    std::error_code error;
    if (std::filesystem::exists(installed, error)) {
      log_.info("loadCustomConfig from Studio folder", "loadCustomConfig()");
      path = installed;
    } else {
      log_.error("Not found custom config JSON", "loadCustomConfig()");
    }
  }
  const auto json = readJson(path);
  if (!json) {
    log_.error("Load custom config JSON error", "loadCustomConfig()");
    return;
  }
  if (!json->is_object()) return;
  takeTextList(*json, "camera_name", cameraNames);
  takeTextList(*json, "camera_pid", cameraProductIds);
  takeTextList(*json, "camera_vid", cameraVendorIds);
}

void ConfigManager::loadTarrowSetting() {
  std::filesystem::path path;
  if (const ResolvedPath file = paths_.StagingSwitchFile(); file) {
    std::error_code error;
    if (std::filesystem::exists(file.path, error)) {
      path = file.path;
    } else {
      log_.error("Not found tarrow setting JSON", "loadTarrowSetting()");
    }
  }
  const auto json = readJson(path);
  if (!json) {
    log_.error("Load tarrow setting JSON error", "loadTarrowSetting()");
    return;
  }
  if (!json->is_object()) return;
  if (auto it = json->find("isStaging"); it != json->end() && it->is_boolean()) isStaging = it->get<bool>();
}
