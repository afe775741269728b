#pragma once

#include <filesystem>
#include <mutex>
#include <string>

#include "defaults/UserDefaults.h"

// User defaults kept in one JSON object file (the program's defaults.json). Each read loads the
// file afresh, so values another process wrote are seen; each change rewrites it atomically.
// A file that is missing or not a JSON object reads as empty (and is replaced on the next
// change). A change that cannot be written keeps nothing and is reported by LastError().
class JsonUserDefaults : public UserDefaults {
 public:
  explicit JsonUserDefaults(std::filesystem::path file);

  std::optional<nlohmann::json> Value(std::string_view key) const override;
  void SetValue(std::string_view key, nlohmann::json value) override;
  void Remove(std::string_view key) override;
  std::vector<std::string> Keys() const override;
  void RegisterDefaults(const nlohmann::json& defaults) override;

  // Why the last change was not stored; empty after a stored one.
  std::string LastError() const;

 private:
  nlohmann::json LoadLocked() const;
  void StoreLocked(const nlohmann::json& object);

  const std::filesystem::path file_;
  mutable std::mutex mutex_;
  nlohmann::json registered_ = nlohmann::json::object();
  std::string lastError_;
};
