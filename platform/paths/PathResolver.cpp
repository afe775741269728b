#include "paths/PathResolver.h"

namespace {

ResolvedPath Under(ResolvedPath root, std::string_view folder, std::initializer_list<const char*> rest) {
  if (!root) return root;
  if (folder.empty() || folder.find('/') != std::string_view::npos || folder == "." || folder == "..") {
    return {{}, "invalid folder name \"" + std::string(folder) + "\""};
  }
  std::filesystem::path path = root.path / std::string(folder);
  for (const char* part : rest) path /= part;
  return {path, {}};
}

}  // namespace

ResolvedPath PathResolver::InstalledSettingsDir(std::string_view folder) const {
  return Under(SystemConfigRoot(), folder, {});
}

ResolvedPath PathResolver::StagingSwitchFile() const {
  return Under(SystemConfigRoot(), "Studio", {"config", "TarrowSetting.json"});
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
