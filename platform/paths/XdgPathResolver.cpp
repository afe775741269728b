/*
 * Answers the root queries from an environment function, called anew at each query, and from an
 * install folder fixed at construction. The system roots come from a list that is parsed, given a
 * default and then extended; both user roots go through UserRoot().
 */
#include "paths/XdgPathResolver.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

bool IsAbsolute(const std::string& value) { return !value.empty() && value.front() == '/'; }

}  // namespace

XdgPathResolver::XdgPathResolver() : XdgPathResolver(ProcessEnvironment(), InstalledConfigRoot()) {}

XdgPathResolver::XdgPathResolver(Environment environment, std::filesystem::path installRoot)
    : environment_(std::move(environment)), installRoot_(std::move(installRoot)) {}

XdgPathResolver::Environment XdgPathResolver::ProcessEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::filesystem::path XdgPathResolver::InstalledConfigRoot() {
  const std::filesystem::path sysconfdir = CORVALLE_INSTALL_SYSCONFDIR;
  // A relative sysconfdir hangs off the program's own place: with "etc", /opt/app/bin/tool gives
  // /opt/app/etc/xdg.
  if (sysconfdir.is_absolute()) return (sysconfdir / "xdg").lexically_normal();
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return (exe.parent_path().parent_path() / sysconfdir / "xdg").lexically_normal();
}

// front() relies on SystemConfigRoots() never returning an empty list, which its /etc/xdg default
// ensures.
ResolvedPath XdgPathResolver::SystemConfigRoot() const { return {SystemConfigRoots().front(), {}}; }

std::vector<std::filesystem::path> XdgPathResolver::SystemConfigRoots() const {
  std::vector<std::filesystem::path> roots;
  if (auto dirs = environment_("XDG_CONFIG_DIRS")) {
    std::string::size_type start = 0;
    // "/a:rel::/b" yields /a and /b, as relative and empty entries fail IsAbsolute. The last entry
    // sets start to size + 1, which ends the loop.
    while (start <= dirs->size()) {
      auto end = dirs->find(':', start);
      if (end == std::string::npos) end = dirs->size();
      std::string entry = dirs->substr(start, end - start);
      if (IsAbsolute(entry)) roots.push_back(std::filesystem::path(entry).lexically_normal());
      start = end + 1;
    }
  }
  if (roots.empty()) roots.emplace_back("/etc/xdg");
  // Comes after the default, so that the install's folder adds to /etc/xdg and does not stand in
  // for it. A folder already listed keeps its earlier place.
  if (!installRoot_.empty() && std::find(roots.begin(), roots.end(), installRoot_) == roots.end()) {
    roots.push_back(installRoot_);
  }
  return roots;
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
