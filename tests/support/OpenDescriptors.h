#pragma once

#include <dirent.h>

#include <cstddef>

// How many descriptors this process holds now (the listing's own one included), to show that
// a test leaks none.
inline std::size_t OpenDescriptors() {
  std::size_t n = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++n;
    ::closedir(dir);
  }
  return n;
}
