#pragma once

#include <string>
#include <string_view>

// Where the camera-control classes report. `print` takes the lines the classes write to
// standard output, `system` the lines meant for the system log; each call is one line without
// its line break. Threads: called from the caller's thread and from background queues.
class CameraControlLog {
 public:
  virtual ~CameraControlLog() = default;
  virtual void print(std::string_view line) = 0;
  virtual void system(std::string_view line) = 0;
};

// printf-style formatting for the classes' fixed log formats (never for outside text).
std::string formatLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
