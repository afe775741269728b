/*
 * Formats a line in two passes, measuring first and then writing; a formatting error gives empty
 * text.
 */
#include "Manager/CameraControlLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

std::string formatLine(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list copy;
  // Measuring consumes its argument list, so the second pass needs its own.
  va_copy(copy, arguments);
  int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  va_end(arguments);
  return text;
}
