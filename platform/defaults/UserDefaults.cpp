/*
 * Typed reads on top of Value that check the JSON type before get, which would throw on a
 * mismatch.
 */
#include "defaults/UserDefaults.h"

std::optional<std::string> UserDefaults::String(std::string_view key) const {
  auto value = Value(key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<bool> UserDefaults::Bool(std::string_view key) const {
  auto value = Value(key);
  if (!value || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}
