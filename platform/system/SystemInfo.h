#pragma once

#include <optional>
#include <string>

// What the programs tell about the machine they run on (log header, web requests, tables).
class SystemInfo {
 public:
  virtual ~SystemInfo() = default;

  // "Linux " and the numeric part of the kernel release, as "Linux 6.1.0".
  virtual std::string OsVersionText() const = 0;
  // The locale's collation identifier: "zh-Hans", "zh-Hant", or the language ("en", "fr");
  // nothing when the locale names none (C or POSIX, or unset).
  virtual std::optional<std::string> CollationIdentifier() const = 0;
};
