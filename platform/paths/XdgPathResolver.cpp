#include "paths/XdgPathResolver.h"

#include <cstdlib>
#include <utility>

namespace {

bool IsAbsolute(const std::string& value) { return !value.empty() && value.front() == '/'; }

}  // namespace

XdgPathResolver::XdgPathResolver() : XdgPathResolver(ProcessEnvironment()) {}

XdgPathResolver::XdgPathResolver(Environment environment) : environment_(std::move(environment)) {}

XdgPathResolver::Environment XdgPathResolver::ProcessEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

ResolvedPath XdgPathResolver::SystemConfigRoot() const {
  // The first absolute entry wins; the programs read from that one folder only.
  if (auto dirs = environment_("XDG_CONFIG_DIRS")) {
    std::string::size_type start = 0;
    while (start <= dirs->size()) {
      auto end = dirs->find(':', start);
      if (end == std::string::npos) end = dirs->size();
      std::string entry = dirs->substr(start, end - start);
      if (IsAbsolute(entry)) return {std::filesystem::path(entry).lexically_normal(), {}};
      start = end + 1;
    }
  }
  return {"/etc/xdg", {}};
}

ResolvedPath XdgPathResolver::UserConfigRoot() const { return UserRoot("XDG_CONFIG_HOME", ".config"); }

ResolvedPath XdgPathResolver::UserStateRoot() const { return UserRoot("XDG_STATE_HOME", ".local/state"); }

ResolvedPath XdgPathResolver::UserRoot(const char* variable, const char* homeSuffix) const {
  if (auto value = environment_(variable); value && IsAbsolute(*value)) {
    return {std::filesystem::path(*value).lexically_normal(), {}};
  }
  if (auto home = environment_("HOME"); home && IsAbsolute(*home)) {
    return {(std::filesystem::path(*home) / homeSuffix).lexically_normal(), {}};
  }
  return {{}, std::string("neither ") + variable + " nor HOME names an absolute folder"};
}
