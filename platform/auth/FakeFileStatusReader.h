#pragma once

#include <map>

#include "auth/FileStatusReader.h"

// A file system described by the test: only the entries added exist; RealPath answers the
// normalised path of an existing entry, or the target given by AddLink.
class FakeFileStatusReader : public FileStatusReader {
 public:
  void Add(const std::filesystem::path& path, FileStatus status);
  // The file, root-owned with mode 0644, and every folder above it root-owned with mode 0755.
  void AddRootOwnedFile(const std::filesystem::path& path);
  // A link at `path` whose real path is `target`.
  void AddLink(const std::filesystem::path& path, const std::filesystem::path& target);

  std::optional<FileStatus> Status(const std::filesystem::path& path) const override;
  std::optional<std::filesystem::path> RealPath(const std::filesystem::path& path) const override;

 private:
  std::map<std::filesystem::path, FileStatus> entries_;
  std::map<std::filesystem::path, std::filesystem::path> links_;
};
