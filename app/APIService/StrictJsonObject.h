#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

// Reads the members of one JSON object into typed values, strictly: a required member that is
// missing, null or of another type, and an optional member that is present with another type,
// fail the whole object; members nobody asks for are ignored. After the first failure every
// read answers a default value and error() names what failed ("data.version: missing").
// Records decode nested records through their own `static std::optional<T> decode(const json&,
// std::string& error, const std::string& path)`.
class StrictJsonObject {
 public:
  StrictJsonObject(const nlohmann::json& value, std::string path, std::string& error);

  bool ok() const { return error_.empty(); }

  template <class T>
  T required(const char* key) {
    const nlohmann::json* member = find(key);
    if (member == nullptr || member->is_null()) {
      fail(key, "missing");
      return T{};
    }
    return convert<T>(*member, key).value_or(T{});
  }

  template <class T>
  std::optional<T> optional(const char* key) {
    const nlohmann::json* member = find(key);
    if (member == nullptr || member->is_null()) return std::nullopt;
    return convert<T>(*member, key);
  }

 private:
  const nlohmann::json* find(const char* key) const;
  void fail(const char* key, const char* what);
  std::string pathOf(const char* key) const;

  template <class T>
  std::optional<T> convert(const nlohmann::json& member, const char* key) {
    if (!ok()) return std::nullopt;
    if constexpr (std::is_same_v<T, bool>) {
      if (member.is_boolean()) return member.get<bool>();
      fail(key, "is not a truth value");
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (member.is_string()) return member.get<std::string>();
      fail(key, "is not a text");
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
      if (member.is_number_integer() && !member.is_number_unsigned()) return member.get<std::int64_t>();
      if (member.is_number_unsigned() && member.get<std::uint64_t>() <= INT64_MAX) {
        return static_cast<std::int64_t>(member.get<std::uint64_t>());
      }
      fail(key, "is not an integer");
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
      if (member.is_array()) {
        std::vector<std::string> texts;
        for (const auto& entry : member) {
          if (!entry.is_string()) {
            fail(key, "is not a list of texts");
            return std::nullopt;
          }
          texts.push_back(entry.get<std::string>());
        }
        return texts;
      }
      fail(key, "is not a list of texts");
    } else {
      std::string nested;
      std::optional<T> record = T::decode(member, nested, pathOf(key));
      if (!record) error_ = nested;
      return record;
    }
    return std::nullopt;
  }

  const nlohmann::json& value_;
  const std::string path_;
  std::string& error_;
};
