#include "Manager/CameraControlLog.h"

#include <syslog.h>

#include <cstdarg>
#include <cstdio>
#include <string>

void StandardCameraControlLog::print(std::string_view line) {
  std::string text(line);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void StandardCameraControlLog::system(std::string_view line) {
  std::string text(line);
  syslog(LOG_NOTICE, "%s", text.c_str());
}

std::string formatLine(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list copy;
  va_copy(copy, arguments);
  int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  va_end(arguments);
  return text;
}
