/*
 * Keeps stored and registered values in two maps behind one mutex; reads try the stored map first
 * and fall back to the registered one, while changes and key listing touch only the stored map.
 */
#pragma once

#include <map>
#include <mutex>

#include "defaults/UserDefaults.h"

// Test double: user defaults held in memory only.
class MemoryUserDefaults : public UserDefaults {
 public:
  std::optional<nlohmann::json> Value(std::string_view key) const override {
    std::lock_guard lock(mutex_);
    if (auto it = stored_.find(std::string(key)); it != stored_.end()) return it->second;
    if (auto it = registered_.find(std::string(key)); it != registered_.end()) return it->second;
    return std::nullopt;
  }
  void SetValue(std::string_view key, nlohmann::json value) override {
    std::lock_guard lock(mutex_);
    stored_[std::string(key)] = std::move(value);
  }
  void Remove(std::string_view key) override {
    std::lock_guard lock(mutex_);
    // A registered default for the key shows through again after this.
    stored_.erase(std::string(key));
  }
  std::vector<std::string> Keys() const override {
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    for (const auto& entry : stored_) keys.push_back(entry.first);
    return keys;
  }
  void RegisterDefaults(const nlohmann::json& defaults) override {
    // Anything but an object has no keys to register and is ignored.
    if (!defaults.is_object()) return;
    std::lock_guard lock(mutex_);
    // Merges into earlier registrations; a repeated key takes the newer value.
    for (const auto& [key, value] : defaults.items()) registered_[key] = value;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, nlohmann::json> stored_, registered_;
};
