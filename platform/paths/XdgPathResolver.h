#pragma once

#include <functional>
#include <optional>
#include <string>

#include "paths/PathResolver.h"

// The XDG base directories. A variable that is unset, empty or relative counts as unset (as the
// XDG rules say) and its default applies: /etc/xdg, $HOME/.config, $HOME/.local/state. When
// HOME is needed and unset or relative too, the answer is an error naming both variables.
class XdgPathResolver : public PathResolver {
 public:
  using Environment = std::function<std::optional<std::string>(const char* name)>;

  // Reads the process environment at each call.
  XdgPathResolver();
  // Reads the given environment (tests).
  explicit XdgPathResolver(Environment environment);

  ResolvedPath SystemConfigRoot() const override;
  ResolvedPath UserConfigRoot() const override;
  ResolvedPath UserStateRoot() const override;

  static Environment ProcessEnvironment();

 private:
  ResolvedPath UserRoot(const char* variable, const char* homeSuffix) const;

  Environment environment_;
};
