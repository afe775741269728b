#include "APIService/VersionCheck.h"

#include <cstdio>

namespace {

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Characters allowed in a URL fragment stay; everything else is percent-encoded (UTF-8 bytes).
std::string encodeForFragment(const std::string& text) {
  static const std::string allowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,;=:@/?";
  std::string out;
  for (const unsigned char c : text) {
    if (allowed.find(static_cast<char>(c)) != std::string::npos) {
      out += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

}  // namespace

FormFields versionCheckFields(const VersionCheckInput& input) {
  return {{"product", input.productId}, {"vendor", input.vendorId},  {"companyNo", input.companyNo},
          {"version", "1.0.0"},         {"os", input.os},            {"action", "2"},
          {"length", "0"},              {"fwVersion", input.firmwareVersion}, {"customer", input.machineId}};
}

std::string versionCheckPath(bool isStaging) { return isStaging ? "/1.5/version/check_test" : "/1.5/version/check"; }

VersionAnswer parseVersionAnswer(const nlohmann::json& answer, const std::string& storageBase) {
  VersionAnswer result;
  if (!answer.is_object()) return result;
  const auto data = answer.find("data");
  if (data == answer.end() || !data->is_object()) return result;
  if (auto flag = data->find("hasNewFwVersion"); flag != data->end() && flag->is_boolean())
    result.hasNewFirmware = flag->get<bool>();
  const auto package = data->find("fwVersionObj");
  if (package == data->end() || !package->is_object()) return result;
  const auto url = package->find("url");
  if (url == package->end() || !url->is_string()) return result;
  std::string address = url->get<std::string>();
  if (!address.empty()) {
    replaceAll(address, "http:", "https:");
    replaceAll(address, " ", "%20");
    result.address = address;
    return result;
  }
  if (auto uri = package->find("uri"); uri != package->end() && uri->is_string())
    result.address = storageBase + encodeForFragment(uri->get<std::string>());
  return result;
}

VersionCheckOutcome versionOutcomeFromBody(const std::string& body, const std::string& storageBase) {
  using Kind = VersionCheckOutcome::Kind;
  const nlohmann::json answer = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (answer.is_discarded() || !answer.is_object()) return {Kind::failed, {}, "the answer is not a JSON object"};
  const auto data = answer.find("data");
  if (data == answer.end() || !data->is_object()) return {Kind::failed, {}, "the answer has no \"data\" object"};
  const auto flag = data->find("hasNewFwVersion");
  if (flag == data->end() || !flag->is_boolean())
    return {Kind::failed, {}, "\"hasNewFwVersion\" is not true or false"};
  if (!flag->get<bool>()) return {Kind::latest, {}, {}};
  const VersionAnswer parsed = parseVersionAnswer(answer, storageBase);
  if (parsed.address.empty()) return {Kind::failed, {}, "newer firmware without a package address"};
  return {Kind::newFirmware, parsed.address, {}};
}
