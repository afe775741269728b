#pragma once

#include <functional>
#include <optional>
#include <string>

#include "paths/PathResolver.h"

// The XDG base directories. A variable that is unset, empty or relative counts as unset (as the
// XDG rules say) and its default applies: /etc/xdg, $HOME/.config, $HOME/.local/state. When
// HOME is needed and unset or relative too, the answer is an error naming both variables.
// The system-wide roots are every absolute XDG_CONFIG_DIRS entry in order (or /etc/xdg), then
// the install's own settings folder, so an install under any prefix is read.
class XdgPathResolver : public PathResolver {
 public:
  using Environment = std::function<std::optional<std::string>(const char* name)>;

  // Reads the process environment at each call; the install's folder is InstalledConfigRoot().
  XdgPathResolver();
  // Reads the given environment, with the given install folder (none: no such root).
  explicit XdgPathResolver(Environment environment, std::filesystem::path installRoot = {});

  ResolvedPath SystemConfigRoot() const override;
  std::vector<std::filesystem::path> SystemConfigRoots() const override;
  ResolvedPath UserConfigRoot() const override;
  ResolvedPath UserStateRoot() const override;

  static Environment ProcessEnvironment();
  // Where the install puts the settings it ships: <prefix>/<sysconfdir>/xdg, the prefix being the
  // folder above the running program's (the build's own etc/xdg when it runs from the build).
  static std::filesystem::path InstalledConfigRoot();

 private:
  ResolvedPath UserRoot(const char* variable, const char* homeSuffix) const;

  Environment environment_;
  std::filesystem::path installRoot_;
};
