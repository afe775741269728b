#pragma once

#include <sys/resource.h>

#include <chrono>

// CPU time of the whole process, every thread, user and system: what a detection or a frame
// really costs on a machine whose other threads help.
inline std::chrono::duration<double, std::milli> ProcessCpuTime() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return std::chrono::duration<double, std::milli>(ms(usage.ru_utime) + ms(usage.ru_stime));
}
