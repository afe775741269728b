#include "Manager/Languages.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<Languages, std::string_view>, 4> kRawValues{{
    {Languages::en, "en"},
    {Languages::zh_TW, "zh-Hant"},
    {Languages::zh_Hans, "zh-Hans"},
    {Languages::system, "system"},
}};

}  // namespace

std::string_view rawValue(Languages language) {
  for (const auto& [value, raw] : kRawValues) {
    if (value == language) return raw;
  }
  return {};
}

std::optional<Languages> languagesFromRawValue(std::string_view raw) {
  for (const auto& [value, text] : kRawValues) {
    if (text == raw) return value;
  }
  return std::nullopt;
}
