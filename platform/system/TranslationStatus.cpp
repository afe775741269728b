/*
 * Compares the environment setting exactly, so "TRUE" or "yes" reads as not translated.
 */
#include "system/TranslationStatus.h"

#include <cstdlib>
#include <string_view>

bool TranslationStatus::IsTranslated() {
  const char* value = std::getenv(kForceVariable);
  if (value == nullptr) return false;
  const std::string_view v(value);
  return v == "1" || v == "true";
}
