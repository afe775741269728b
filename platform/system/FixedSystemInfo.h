/*
 * Returns preset answers in place of the kernel's and the locale's; the collation can be changed
 * between calls, the system text only at construction.
 */
#pragma once

#include "system/SystemInfo.h"

// Test double: the answers are whatever the test sets.
class FixedSystemInfo : public SystemInfo {
 public:
  explicit FixedSystemInfo(std::optional<std::string> collation = "en", std::string os = "Linux 6.1.0")
      : collation_(std::move(collation)), os_(std::move(os)) {}

  std::string OsVersionText() const override { return os_; }
  std::optional<std::string> CollationIdentifier() const override { return collation_; }

  // Passing nullopt plays a locale that names no collation.
  void SetCollationIdentifier(std::optional<std::string> collation) { collation_ = std::move(collation); }

 private:
  std::optional<std::string> collation_;
  std::string os_;
};
