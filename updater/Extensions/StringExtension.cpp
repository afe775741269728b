#include "Extensions/StringExtension.h"

#include <charconv>
#include <regex>
#include <string>

std::optional<VendorProduct> toVnP(std::string_view modelId) {
  static const std::regex pattern(R"(^UVC\s+Camera\s+VendorID_([0-9]+)\s+ProductID_([0-9]+)$)");
  const std::string text(modelId);
  std::smatch match;
  if (!std::regex_match(text, match, pattern)) return std::nullopt;
  VendorProduct ids;
  for (auto [group, field] : {std::pair{1, &ids.vendor}, std::pair{2, &ids.product}}) {
    const std::string digits = match[group].str();
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), *field);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  }
  return ids;
}
