#pragma once

#include <optional>
#include <string_view>

// The language setting's values. The application's setting is always `system`: the table
// follows the locale.
enum class Languages { en, zh_TW, zh_Hans, system };

// "en", "zh-Hant", "zh-Hans", "system".
std::string_view rawValue(Languages language);
// Exactly the four raw values; anything else gives nothing.
std::optional<Languages> languagesFromRawValue(std::string_view raw);
