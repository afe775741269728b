#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The user's small persistent values (version marks, remembered choices), by key. Values are
// JSON values; the typed getters answer nothing when the key is absent or holds another type.
// Registered defaults answer reads of absent keys but are never stored, listed or removed.
// Every operation is safe from any thread.
class UserDefaults {
 public:
  virtual ~UserDefaults() = default;

  virtual std::optional<nlohmann::json> Value(std::string_view key) const = 0;
  virtual void SetValue(std::string_view key, nlohmann::json value) = 0;
  virtual void Remove(std::string_view key) = 0;
  // The stored keys (registered defaults are not among them), in key order.
  virtual std::vector<std::string> Keys() const = 0;
  virtual void RegisterDefaults(const nlohmann::json& defaults) = 0;

  std::optional<std::string> String(std::string_view key) const;
  std::optional<bool> Bool(std::string_view key) const;
  void SetString(std::string_view key, std::string value) { SetValue(key, nlohmann::json(std::move(value))); }
  void SetBool(std::string_view key, bool value) { SetValue(key, nlohmann::json(value)); }
};
