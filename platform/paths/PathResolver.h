#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// A folder or file the resolver found, or the reason it could not.
struct ResolvedPath {
  std::filesystem::path path;  // absolute; empty when unresolved
  std::string error;           // set exactly when path is empty

  explicit operator bool() const { return !path.empty(); }
};

// Where the suite keeps its files, shared by the application and the updater so both agree.
// The three roots are virtual (the Linux answer reads the XDG variables; tests give folders);
// the places built on them are fixed here. Nothing is created; callers create what they write.
class PathResolver {
 public:
  virtual ~PathResolver() = default;

  // System-wide settings root the programs only read: the first XDG_CONFIG_DIRS entry.
  virtual ResolvedPath SystemConfigRoot() const = 0;
  // Every system-wide root, in the order they are searched; the first is SystemConfigRoot().
  virtual std::vector<std::filesystem::path> SystemConfigRoots() const;
  // Per-user settings root: XDG_CONFIG_HOME.
  virtual ResolvedPath UserConfigRoot() const = 0;
  // Per-user state root (logs): XDG_STATE_HOME.
  virtual ResolvedPath UserStateRoot() const = 0;

  // <system root>/<folder>: installed settings of one program ("Corvalle"), in the first root
  // that has the folder (the first root when none has it).
  ResolvedPath InstalledSettingsDir(std::string_view folder) const;
  // <system root>/Studio/config/TarrowSetting.json: the staging switch every program shares, in
  // the first root that has the file (the first root when none has it).
  ResolvedPath StagingSwitchFile() const;
  // <user config root>/<folder>/json: the user's settings copies.
  ResolvedPath UserSettingsDir(std::string_view folder) const;
  // <user state root>/<folder>/log: the daily log files.
  ResolvedPath LogDir(std::string_view folder) const;
  // <user state root>/<folder>: where exports such as the zipped logs go.
  ResolvedPath UserStateDir(std::string_view folder) const;
};
