#pragma once

#include "auth/FileStatusReader.h"

// The file system as it is: lstat(2) and realpath(3).
class PosixFileStatusReader : public FileStatusReader {
 public:
  std::optional<FileStatus> Status(const std::filesystem::path& path) const override;
  std::optional<std::filesystem::path> RealPath(const std::filesystem::path& path) const override;
};
