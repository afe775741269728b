#pragma once

#include <filesystem>
#include <optional>
#include <sys/types.h>

// What the trust check needs to know about one file-system entry, as lstat(2) reports it: a
// symbolic link is reported as a link, never followed.
struct FileStatus {
  enum class Kind { kRegular, kDirectory, kSymlink, kOther };
  Kind kind = Kind::kOther;
  uid_t owner = 0;
  mode_t mode = 0;  // permission bits (and set-id and sticky bits)
};

// Reads file status; injected so that tests can describe any owner without being root.
class FileStatusReader {
 public:
  virtual ~FileStatusReader() = default;
  // Status of the entry itself (links not followed); nullopt when it does not exist or cannot
  // be read.
  virtual std::optional<FileStatus> Status(const std::filesystem::path& path) const = 0;
  // The absolute path with every link and "." or ".." resolved; nullopt when it does not exist.
  virtual std::optional<std::filesystem::path> RealPath(const std::filesystem::path& path) const = 0;
};
