#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

// The result of a version check.
struct CheckDataModel {
  bool hasNewVersion = false;
  std::string version;
  bool hasNewFwVersion = false;
  std::string fwVersion;

  // Every member is required; see StrictJsonObject for the rules.
  static std::optional<CheckDataModel> decode(const nlohmann::json& value, std::string& error,
                                              const std::string& path = {});
  nlohmann::json encode() const;
  bool operator==(const CheckDataModel&) const = default;
};

// The answer of the version check: {"success", "errors", "data"}, all required.
struct CheckModel {
  bool success = false;
  std::vector<std::string> errors;
  CheckDataModel data;

  static std::optional<CheckModel> decode(const nlohmann::json& value, std::string& error,
                                          const std::string& path = {});
  nlohmann::json encode() const;
  std::string description() const { return encode().dump(); }
  bool operator==(const CheckModel&) const = default;
};
