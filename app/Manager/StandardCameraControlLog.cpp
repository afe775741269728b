/*
 * Writes log lines to standard output, flushed at once, or to syslog.
 */
#include "Manager/StandardCameraControlLog.h"

#include <syslog.h>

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
  // The "%s" keeps percent signs in the line from being read as format directives.
  syslog(LOG_NOTICE, "%s", text.c_str());
}
