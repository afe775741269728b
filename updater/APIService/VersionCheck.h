#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

// The version check's request and answer, without the transport.

using FormFields = std::vector<std::pair<std::string, std::string>>;

struct VersionCheckInput {
  std::string productId;        // "0x%04x"
  std::string vendorId;         // "0x%04x"
  std::string companyNo;
  std::string os;               // "Linux 6.1.0"
  std::string firmwareVersion;
  std::string machineId;
};

// The nine form fields, in the order they are sent.
FormFields versionCheckFields(const VersionCheckInput& input);
// "/1.5/version/check", or "/1.5/version/check_test" on staging.
std::string versionCheckPath(bool isStaging);

struct VersionAnswer {
  bool hasNewFirmware = false;
  std::string address;  // the package's address; empty when there is none
};
// Reads "data"."hasNewFwVersion" and "data"."fwVersionObj"."url" (http: rewritten to https:,
// blanks to %20), or, for an empty "url", `storageBase` + the percent-encoded "uri".
VersionAnswer parseVersionAnswer(const nlohmann::json& answer, const std::string& storageBase);

// What the check tells the flow. A check that could not be made or whose answer could not be read
// is a failure, never "up to date".
struct VersionCheckOutcome {
  enum class Kind { newFirmware, latest, failed };
  Kind kind = Kind::failed;
  std::string address;  // set for newFirmware
  std::string reason;   // set for failed
};
// The outcome of an HTTP answer body (already received without a transport error): "latest"
// only when "data" is an object whose "hasNewFwVersion" is the Boolean false; new firmware when
// it is true and the answer gives a package address; every other answer is a failed check.
VersionCheckOutcome versionOutcomeFromBody(const std::string& body, const std::string& storageBase);
