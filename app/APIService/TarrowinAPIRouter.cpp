#include "APIService/TarrowinAPIRouter.h"

#include <cstdio>

namespace {

std::string PercentEncodeSegment(const std::string& text) {
  std::string encoded;
  for (unsigned char c : text) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
    if (unreserved) {
      encoded.push_back(static_cast<char>(c));
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", c);
      encoded.append(escape);
    }
  }
  return encoded;
}

std::string Quoted(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string companyLanguageCode(const std::optional<std::string>& collationIdentifier) {
  const std::string identifier = collationIdentifier.value_or("en");
  if (identifier.find("zh-Hans") != std::string::npos) return "zh-CN";
  if (identifier.find("zh-Hant") != std::string::npos) return "zh-TW";
  return "en-US";
}

const char* TarrowinAPIRouter::method() const {
  return std::holds_alternative<VersionCheck>(value_) ? "POST" : "GET";
}

std::string TarrowinAPIRouter::path(const Context& context) const {
  if (std::holds_alternative<VersionCheck>(value_)) {
    return context.isStaging ? "1.5/version/check_test" : "1.5/version/check";
  }
  return "1/company/no/" + PercentEncodeSegment(context.companyNo) +
         "?lang=" + companyLanguageCode(context.collationIdentifier);
}

std::optional<nlohmann::json> TarrowinAPIRouter::parameters(const Context& context) const {
  const auto* check = std::get_if<VersionCheck>(&value_);
  if (check == nullptr) return std::nullopt;
  return nlohmann::json{{"action", check->action},       {"length", check->length},
                        {"version", check->version},     {"fwVersion", check->fwVersion},
                        {"companyNo", check->companyNo}, {"os", check->os},
                        {"vendor", check->vendorID},     {"product", check->productID},
                        {"customer", context.customer ? context.customer() : std::string()}};
}

std::optional<URLRequest> TarrowinAPIRouter::makeURLRequest(const Context& context, std::string& error) const {
  URLRequest request{method(), url(context), std::nullopt, context.timeout};
  if (auto body = parameters(context)) {
    try {
      request.body = body->dump();
    } catch (const nlohmann::json::exception& failure) {
      error = std::string("the request body cannot be encoded: ") + failure.what();
      return std::nullopt;
    }
  }
  return request;
}

std::string TarrowinAPIRouter::description() const {
  const auto* check = std::get_if<VersionCheck>(&value_);
  if (check == nullptr) return "getCompanyInfo";
  return "versionCheck(action: " + std::to_string(check->action) + ", length: " + std::to_string(check->length) +
         ", version: " + Quoted(check->version) + ", fwVersion: " + Quoted(check->fwVersion) +
         ", companyNo: " + Quoted(check->companyNo) + ", os: " + Quoted(check->os) +
         ", vendorID: " + Quoted(check->vendorID) + ", productID: " + Quoted(check->productID) + ")";
}
