#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One line of /proc/self/mountinfo, with the kernel's octal escapes ("\040" for a space) decoded.
struct MountEntry {
  std::string mountPoint;
  std::string fileSystemType;
  std::string source;  // for example "/dev/sdb1"
};

// Lines that do not have the kernel's layout are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);
// Empty when the file cannot be read.
std::optional<std::vector<MountEntry>> ReadMountInfo(const std::string& path = "/proc/self/mountinfo");
