#include "auth/FakeFileStatusReader.h"

void FakeFileStatusReader::Add(const std::filesystem::path& path, FileStatus status) {
  entries_[path.lexically_normal()] = status;
}

void FakeFileStatusReader::AddRootOwnedFile(const std::filesystem::path& path) {
  const std::filesystem::path file = path.lexically_normal();
  Add(file, {FileStatus::Kind::kRegular, 0, 0644});
  for (std::filesystem::path folder = file.parent_path();; folder = folder.parent_path()) {
    Add(folder, {FileStatus::Kind::kDirectory, 0, 0755});
    if (folder == folder.root_path() || folder.empty()) break;
  }
}

void FakeFileStatusReader::AddLink(const std::filesystem::path& path, const std::filesystem::path& target) {
  Add(path, {FileStatus::Kind::kSymlink, 0, 0777});
  links_[path.lexically_normal()] = target.lexically_normal();
}

std::optional<FileStatus> FakeFileStatusReader::Status(const std::filesystem::path& path) const {
  auto it = entries_.find(path.lexically_normal());
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::filesystem::path> FakeFileStatusReader::RealPath(const std::filesystem::path& path) const {
  const std::filesystem::path normal = path.lexically_normal();
  if (auto link = links_.find(normal); link != links_.end()) return link->second;
  if (!entries_.contains(normal)) return std::nullopt;
  return normal;
}
