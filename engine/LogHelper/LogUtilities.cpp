/*
 * Offers helpers for formatting text into a fixed buffer and for checking several pointers in one
 * call.
 */
#include "LogHelper/LogUtilities.h"

#include <cstdarg>
#include <cstdio>

#include "LogHelper/LogMessage.h"

bool GenerateDebugLogString(char* buffer, unsigned buffer_size, const char* format, ...) {
  int needed = -1;
  if (buffer && format && buffer_size >= 2) {
    va_list args;
    va_start(args, format);
    needed = std::vsnprintf(buffer, buffer_size - 1, format, args);
    va_end(args);
  } else if (buffer && buffer_size >= 1) {
    buffer[0] = '\0';
  }
  // For a buffer of 1024, vsnprintf gets 1023 and writes up to 1022 characters, so a needed length
  // of 1022 passes and 1023 counts as cut.
  if (needed < 0 || static_cast<unsigned>(needed) > buffer_size - 2) {
    KETREL_LOG(WARNING) << "buffer is not enough, buffer_size:" << buffer_size;
    return false;
  }
  return true;
}

bool check_pointers(unsigned count, ...) {
  if (count == 0) return false;
  va_list args;
  va_start(args, count);
  bool all_set = true;
  // Stops at the first null.
  for (unsigned i = 0; i < count && all_set; ++i) all_set = va_arg(args, const void*) != nullptr;
  va_end(args);
  return all_set;
}
