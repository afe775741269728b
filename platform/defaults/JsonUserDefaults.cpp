#include "defaults/JsonUserDefaults.h"

#include "files/AtomicFile.h"

JsonUserDefaults::JsonUserDefaults(std::filesystem::path file) : file_(std::move(file)) {}

nlohmann::json JsonUserDefaults::LoadLocked() const {
  std::string bytes;
  if (!ReadWholeFile(file_, bytes).empty()) return nlohmann::json::object();
  auto parsed = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return nlohmann::json::object();
  return parsed;
}

void JsonUserDefaults::StoreLocked(const nlohmann::json& object) {
  std::error_code error;
  std::filesystem::create_directories(file_.parent_path(), error);
  lastError_ = WriteFileAtomically(file_, object.dump());
}

std::optional<nlohmann::json> JsonUserDefaults::Value(std::string_view key) const {
  std::lock_guard lock(mutex_);
  nlohmann::json stored = LoadLocked();
  if (auto it = stored.find(std::string(key)); it != stored.end()) return *it;
  if (auto it = registered_.find(std::string(key)); it != registered_.end()) return *it;
  return std::nullopt;
}

void JsonUserDefaults::SetValue(std::string_view key, nlohmann::json value) {
  std::lock_guard lock(mutex_);
  nlohmann::json stored = LoadLocked();
  stored[std::string(key)] = std::move(value);
  StoreLocked(stored);
}

void JsonUserDefaults::Remove(std::string_view key) {
  std::lock_guard lock(mutex_);
  nlohmann::json stored = LoadLocked();
  if (stored.erase(std::string(key)) == 0) return;
  StoreLocked(stored);
}

std::vector<std::string> JsonUserDefaults::Keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> keys;
  const nlohmann::json stored = LoadLocked();
  for (const auto& [key, value] : stored.items()) keys.push_back(key);
  return keys;
}

void JsonUserDefaults::RegisterDefaults(const nlohmann::json& defaults) {
  if (!defaults.is_object()) return;
  std::lock_guard lock(mutex_);
  for (const auto& [key, value] : defaults.items()) registered_[key] = value;
}

std::string JsonUserDefaults::LastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}
