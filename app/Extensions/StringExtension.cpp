/*
 * Parses a camera's model identifier into numeric ids and formats a playing position as clock
 * text. Both functions keep no state between calls and report unusable input in their result.
 */
#include "Extensions/StringExtension.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <regex>

namespace {

bool ToInteger(const std::string& digits, std::int64_t& value) {
  // from_chars stops at the first character it cannot use and flags overflow, so success also
  // requires that the whole text was consumed.
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

std::variant<VendorProduct, HelperError> toVnP(std::string_view modelIdentifier) {
  static const std::regex pattern(R"(^UVC\s+Camera\s+VendorID\_([0-9]+)\s+ProductID\_([0-9]+)$)");
  const std::string text(modelIdentifier);
  std::smatch match;
  if (std::regex_match(text, match, pattern) && match.size() == 3) {
    VendorProduct ids;
    if (ToInteger(match[1].str(), ids.vendor) && ToInteger(match[2].str(), ids.product)) return ids;
  }
  return HelperError{__FILE__, 20, {{"query", text}}};
}

std::string timeString(float seconds) {
  // 2^63 seconds and beyond do not fit the whole-second count.
  if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.2e18f) return "--:--:--";
  const long long whole = static_cast<long long>(seconds);
  const long long hours = whole / 3600;
  const long long minutes = whole / 60 - hours * 60;
  const long long rest = whole % 60;
  char text[80];
  // The precision pads digits without counting the sign: 3725.9 seconds gives 3725 whole, so
  // "01:02:05", while -5 gives "00:00:-05".
  std::snprintf(text, sizeof text, "%.2lld:%.2lld:%.2lld", hours, minutes, rest);
  return text;
}
