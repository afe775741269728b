#include "volumes/TemporaryVolumes.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

TemporaryVolumes::TemporaryVolumes() {
  std::string pattern = (std::filesystem::temp_directory_path() / "volumes-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  root_ = pattern;
}

TemporaryVolumes::~TemporaryVolumes() {
  std::error_code ignored;
  std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  for (auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(root_, ignored);
}

std::string TemporaryVolumes::AddVolume(const std::string& name, const std::string& markerName,
                                        const std::string& markerText) {
  const std::filesystem::path folder = root_ / name;
  std::filesystem::create_directories(folder);
  if (!markerName.empty()) std::ofstream(folder / markerName, std::ios::binary) << markerText;
  const std::string path = folder.string();
  if (!IsListed(path)) listed_.push_back(path);
  return path;
}

void TemporaryVolumes::RemoveFromList(const std::string& path) {
  listed_.erase(std::remove(listed_.begin(), listed_.end(), path), listed_.end());
}

bool TemporaryVolumes::IsListed(const std::string& path) const {
  return std::find(listed_.begin(), listed_.end(), path) != listed_.end();
}

std::optional<std::vector<std::string>> TemporaryVolumes::MountedVolumes() {
  if (failList) return std::nullopt;
  return listed_;
}

bool TemporaryVolumes::Eject(const std::string& mountPoint) {
  ejected_.push_back(mountPoint);
  if (failEject || !IsListed(mountPoint)) return false;
  RemoveFromList(mountPoint);
  return true;
}
