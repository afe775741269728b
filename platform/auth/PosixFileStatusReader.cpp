/*
 * Answers two questions about a path: what kind of entry it is, with its owner and mode, and which
 * link-free path it leads to. Every failure, from a missing entry to a folder that may not be
 * searched, comes back as nullopt without its cause.
 */
#include "auth/PosixFileStatusReader.h"

#include <sys/stat.h>

#include <system_error>

std::optional<FileStatus> PosixFileStatusReader::Status(const std::filesystem::path& path) const {
  struct stat st {};
  // lstat does not follow a final link, so the link itself is reported as kSymlink.
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  FileStatus status;
  if (S_ISREG(st.st_mode)) {
    status.kind = FileStatus::Kind::kRegular;
  } else if (S_ISDIR(st.st_mode)) {
    status.kind = FileStatus::Kind::kDirectory;
  } else if (S_ISLNK(st.st_mode)) {
    status.kind = FileStatus::Kind::kSymlink;
  }
  status.owner = st.st_uid;
  // Drops the file type bits and keeps permissions plus setuid, setgid and sticky: 0100755 becomes
  // 0755.
  status.mode = st.st_mode & 07777;
  return status;
}

std::optional<std::filesystem::path> PosixFileStatusReader::RealPath(const std::filesystem::path& path) const {
  std::error_code ec;
  std::filesystem::path real = std::filesystem::canonical(path, ec);
  if (ec) return std::nullopt;
  return real;
}
