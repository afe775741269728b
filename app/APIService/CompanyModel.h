#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A notice of the server for the main window; every member optional.
struct NotificationModel {
  std::optional<std::string> _id;
  std::optional<std::string> content;
  std::optional<std::string> date;

  static std::optional<NotificationModel> decode(const nlohmann::json& value, std::string& error,
                                                 const std::string& path = {});
  // Optional members are written only when present.
  nlohmann::json encode() const;
  bool operator==(const NotificationModel&) const = default;
};

// The company record: names, camera ids and the pages the application links to.
struct CompanyDataModel {
  // Required.
  std::string name;
  std::string no;
  std::vector<std::string> vendor;
  std::vector<std::string> product;
  std::string redirectUrl;
  std::string downloadUrl;
  std::string contactUrl;
  std::string docUrl;
  std::string stagingDownloadUrl;
  std::string stagingContactUrl;
  std::string stagingDocUrl;
  // Optional.
  std::optional<bool> isActive;
  std::optional<std::string> _id;
  std::optional<std::string> updateTime;
  std::optional<std::string> createTime;
  std::optional<std::vector<std::string>> vender;  // so spelled by the server
  std::optional<std::int64_t> _v;  // member "__v" (names with two leading underscores are reserved in C++)
  std::optional<NotificationModel> notification;

  static std::optional<CompanyDataModel> decode(const nlohmann::json& value, std::string& error,
                                                const std::string& path = {});
  nlohmann::json encode() const;
  bool operator==(const CompanyDataModel&) const = default;
};

// The answer of the company query: {"success", "errors", "data"}, all required.
struct CompanyModel {
  bool success = false;
  std::vector<std::string> errors;
  CompanyDataModel data;

  static std::optional<CompanyModel> decode(const nlohmann::json& value, std::string& error,
                                            const std::string& path = {});
  nlohmann::json encode() const;
  std::string description() const { return encode().dump(); }
  bool operator==(const CompanyModel&) const = default;
};
