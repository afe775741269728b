#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

// An error as the helpers report it: a domain, a code and named details.
struct HelperError {
  std::string domain;
  int code = 0;
  std::map<std::string, std::string> userInfo;
};

struct VendorProduct {
  std::int64_t vendor = 0;
  std::int64_t product = 0;
};

// The USB vendor and product numbers (decimal) of a camera's model identifier, which must be
// exactly "UVC Camera VendorID_<n> ProductID_<m>" with any white space between the words.
// Anything else, or a number beyond 64 bits, fails with code 20, this file's path as domain and
// the examined text under "query".
std::variant<VendorProduct, HelperError> toVnP(std::string_view modelIdentifier);

// A playing position as "hh:mm:ss" (each field two digits or more, negative fields for a negative
// time, cut toward zero); "--:--:--" for a value that is not finite or beyond 64-bit seconds.
std::string timeString(float seconds);
