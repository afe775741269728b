/*
 * Builds the suite's places from the virtual roots. Under() checks the folder name and appends the
 * fixed parts; FirstExisting() repeats that for each system root and picks by what is on disk.
 * User places are not looked up on disk at all.
 */
#include "paths/PathResolver.h"

namespace {

// The name must be a single path component: a slash or ".." could lead out of the root, and an
// absolute name would replace it. A root's own error passes through unchanged.
ResolvedPath Under(ResolvedPath root, std::string_view folder, std::initializer_list<const char*> rest) {
  if (!root) return root;
  if (folder.empty() || folder.find('/') != std::string_view::npos || folder == "." || folder == "..") {
    return {{}, "invalid folder name \"" + std::string(folder) + "\""};
  }
  std::filesystem::path path = root.path / std::string(folder);
  for (const char* part : rest) path /= part;
  return {path, {}};
}

// The place under the first system root where it exists, else under the first root.
ResolvedPath FirstExisting(const PathResolver& paths, std::string_view folder,
                           std::initializer_list<const char*> rest) {
  // Doubles as the fallback and as the early exit for a missing root or a bad name.
  ResolvedPath first = Under(paths.SystemConfigRoot(), folder, rest);
  if (!first) return first;
  for (const auto& root : paths.SystemConfigRoots()) {
    ResolvedPath candidate = Under({root, {}}, folder, rest);
    // With an error code, exists() does not throw on a root it cannot read, and the search goes
    // on.
    std::error_code error;
    if (candidate && std::filesystem::exists(candidate.path, error)) return candidate;
  }
  return first;
}

}  // namespace

std::vector<std::filesystem::path> PathResolver::SystemConfigRoots() const {
  ResolvedPath root = SystemConfigRoot();
  if (!root) return {};
  return {root.path};
}

ResolvedPath PathResolver::InstalledSettingsDir(std::string_view folder) const { return FirstExisting(*this, folder, {}); }

ResolvedPath PathResolver::StagingSwitchFile() const {
  return FirstExisting(*this, "Studio", {"config", "TarrowSetting.json"});
}

ResolvedPath PathResolver::UserSettingsDir(std::string_view folder) const {
  return Under(UserConfigRoot(), folder, {"json"});
}

ResolvedPath PathResolver::LogDir(std::string_view folder) const {
  return Under(UserStateRoot(), folder, {"log"});
}

ResolvedPath PathResolver::UserStateDir(std::string_view folder) const {
  return Under(UserStateRoot(), folder, {});
}
