#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

// One request to the administration web service, as the client hands it to HTTP. A body, when
// present, is JSON and declared so; no other header is set.
struct URLRequest {
  std::string method;  // "POST" or "GET"
  std::string url;
  std::optional<std::string> body;
  std::chrono::milliseconds timeout;
};

// The two requests of the application: the version check (also the usage report, with action 0
// and the running time) and the company record.
class TarrowinAPIRouter {
 public:
  struct VersionCheck {
    std::int64_t action = 1;  // 1 version check, 0 usage report
    std::int64_t length = 0;  // whole seconds since launch, or 0
    std::string version, fwVersion, companyNo, os, vendorID, productID;
  };
  struct GetCompanyInfo {};

  // What the requests read when they are built, from the settings, the locale and the camera.
  struct Context {
    std::string baseAddress;  // ends in "/"
    bool isStaging = false;   // the version check goes to its test path
    std::string companyNo;    // of the company query
    std::optional<std::string> collationIdentifier;
    std::function<std::string()> customer;  // the camera's unique id, read when the body is built
    std::chrono::milliseconds timeout{60000};
  };

  static TarrowinAPIRouter versionCheck(VersionCheck payload) { return TarrowinAPIRouter(std::move(payload)); }
  static TarrowinAPIRouter getCompanyInfo() { return TarrowinAPIRouter(GetCompanyInfo{}); }

  const std::variant<VersionCheck, GetCompanyInfo>& value() const { return value_; }

  const char* method() const;
  // "1.5/version/check" ("1.5/version/check_test" when staging), or "1/company/no/<number>?lang=<code>"
  // with the number percent-encoded, so that it stays one path segment whatever it holds.
  std::string path(const Context& context) const;
  std::string url(const Context& context) const { return context.baseAddress + path(context); }
  // The nine members of the version-check body; nothing for the company query.
  std::optional<nlohmann::json> parameters(const Context& context) const;
  // Fails only when the body cannot be encoded (a text that is not UTF-8); `error` says why.
  std::optional<URLRequest> makeURLRequest(const Context& context, std::string& error) const;

  // "versionCheck(action: 1, length: 0, version: \"1.0\", ...)" or "getCompanyInfo", for logs.
  std::string description() const;

 private:
  template <class Case>
  explicit TarrowinAPIRouter(Case value) : value_(std::move(value)) {}

  std::variant<VersionCheck, GetCompanyInfo> value_;
};

// The language of the company query from the locale's collation identifier ("en" when none):
// "zh-CN" when it contains "zh-Hans", else "zh-TW" when it contains "zh-Hant", else "en-US".
std::string companyLanguageCode(const std::optional<std::string>& collationIdentifier);
