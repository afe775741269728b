/*
 * Checks where settings, logs and the staging switch file are looked for, given a set of
 * environment variables and an optional install folder. The XDG resolver gets its variables
 * through a lookup function, so the tests feed it a map and leave the process environment alone.
 * Installed places are searched over a list of roots, user places come from one variable or from
 * HOME, and a place that cannot be resolved tests false and carries an error text.
 */
#include <gtest/gtest.h>

#include <map>

#include "TempFolder.h"

#include "paths/FixedPathResolver.h"
#include "paths/XdgPathResolver.h"

namespace {

// The lookup holds its own copy of the map, so the resolver can be used after this call returns. A
// variable missing from the map gives no value, while one set to "" gives an empty string, and the
// cases below cover both.
XdgPathResolver WithEnvironment(std::map<std::string, std::string> values, std::filesystem::path installRoot = {}) {
  return XdgPathResolver(
      [values](const char* name) -> std::optional<std::string> {
        if (auto it = values.find(name); it != values.end()) return it->second;
        return std::nullopt;
      },
      std::move(installRoot));
}

struct PathCase {
  const char* title;
  std::map<std::string, std::string> environment;
  std::string installed, staging, settings, log;
};

TEST(XdgPathResolver, PlacesFollowTheVariablesOrTheirDefaults) {
  // In the last case ":rel/dir:/second" splits into an empty entry, a relative one and /second, so
  // /second becomes the first root. The relative XDG_CONFIG_HOME and the empty XDG_STATE_HOME fall
  // back to the folders under HOME.
  const PathCase cases[] = {
      {"variables set",
       {{"HOME", "/home/u"}, {"XDG_CONFIG_DIRS", "/opt/xdg:/etc/xdg"}, {"XDG_CONFIG_HOME", "/c"},
        {"XDG_STATE_HOME", "/s"}},
       "/opt/xdg/Corvalle", "/opt/xdg/Studio/config/TarrowSetting.json", "/c/Corvalle/json", "/s/Corvalle/log"},
      {"variables unset", {{"HOME", "/home/u"}},
       "/etc/xdg/Corvalle", "/etc/xdg/Studio/config/TarrowSetting.json", "/home/u/.config/Corvalle/json",
       "/home/u/.local/state/Corvalle/log"},
      {"relative and empty values ignored",
       {{"HOME", "/home/u/"}, {"XDG_CONFIG_DIRS", ":rel/dir:/second"}, {"XDG_CONFIG_HOME", "rel"},
        {"XDG_STATE_HOME", ""}},
       "/second/Corvalle", "/second/Studio/config/TarrowSetting.json", "/home/u/.config/Corvalle/json",
       "/home/u/.local/state/Corvalle/log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    auto resolver = WithEnvironment(c.environment);
    EXPECT_EQ(resolver.InstalledSettingsDir("Corvalle").path, c.installed);
    EXPECT_EQ(resolver.StagingSwitchFile().path, c.staging);
    EXPECT_EQ(resolver.UserSettingsDir("Corvalle").path, c.settings);
    EXPECT_EQ(resolver.LogDir("Corvalle").path, c.log);
  }
}

// An install under /usr/local puts its settings in /usr/local/etc/xdg, which XDG_CONFIG_DIRS
// does not name: every listed folder is searched, then the install's own.
TEST(XdgPathResolver, InstalledPlacesComeFromTheFirstRootThatHasThemTheInstallsOwnLast) {
  TempFolder folder;
  const auto a = folder.path() / "a", b = folder.path() / "b", install = folder.path() / "usr/local/etc/xdg";
  // Folder a exists but stays empty, so it comes first in the list and yet holds neither place.
  std::filesystem::create_directories(a);
  folder.Write("b/Corvalle/config/Custom config.json", "{}");
  folder.Write("usr/local/etc/xdg/Studio/config/TarrowSetting.json", "{}");
  folder.Write("usr/local/etc/xdg/Corvalle/config/Custom config.json", "{}");
  auto resolver = WithEnvironment({{"XDG_CONFIG_DIRS", a.string() + ":" + b.string()}}, install);
  EXPECT_EQ(resolver.SystemConfigRoots(), (std::vector<std::filesystem::path>{a, b, install}));
  EXPECT_EQ(resolver.SystemConfigRoot().path, a);
  EXPECT_EQ(resolver.InstalledSettingsDir("Corvalle").path, b / "Corvalle") << "the listed folder before the install's";
  // The search runs separately for each place: b supplied the settings folder above, but has no
  // Studio file, so this one comes from the install.
  EXPECT_EQ(resolver.StagingSwitchFile().path, install / "Studio/config/TarrowSetting.json");
  EXPECT_EQ(resolver.InstalledSettingsDir("Other").path, a / "Other") << "none has it: the first root's, for the error";
  // Without the variable: /etc/xdg, then the install's.
  auto plain = WithEnvironment({}, install);
  EXPECT_EQ(plain.SystemConfigRoots(), (std::vector<std::filesystem::path>{"/etc/xdg", install}));
  EXPECT_EQ(plain.InstalledSettingsDir("Corvalle").path, install / "Corvalle");
  // An install folder the variable already lists is searched once.
  EXPECT_EQ(WithEnvironment({{"XDG_CONFIG_DIRS", install.string()}}, install).SystemConfigRoots().size(), 1u);
}

TEST(XdgPathResolver, UserPlacesFailClearlyWithoutHome) {
  // A relative HOME counts as no HOME. The error has to name both variables, since setting either
  // one would help.
  auto resolver = WithEnvironment({{"HOME", "relative"}});
  auto settings = resolver.UserSettingsDir("Corvalle");
  EXPECT_FALSE(settings);
  EXPECT_NE(settings.error.find("XDG_CONFIG_HOME"), std::string::npos);
  EXPECT_NE(settings.error.find("HOME"), std::string::npos);
  EXPECT_FALSE(resolver.LogDir("Corvalle"));
  // The system-wide folder does not depend on HOME.
  EXPECT_EQ(resolver.InstalledSettingsDir("Corvalle").path, "/etc/xdg/Corvalle");
  // With the XDG variable alone the user place still resolves.
  EXPECT_EQ(WithEnvironment({{"XDG_STATE_HOME", "/s"}}).LogDir("Corvalle").path, "/s/Corvalle/log");
}

// The name is joined to a root, so it must be a single real component: "" and "." would give the
// root itself, ".." its parent and "a/b" a folder further down.
TEST(PathResolver, RefusesFolderNamesThatLeaveTheRoot) {
  FixedPathResolver resolver("/sys", "/cfg", "/state");
  for (const char* name : {"", "..", ".", "a/b"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(resolver.UserSettingsDir(name));
    EXPECT_FALSE(resolver.InstalledSettingsDir(name));
  }
  // An empty root is refused too, instead of giving a relative path.
  EXPECT_FALSE(FixedPathResolver("", "", "").StagingSwitchFile());
}

}  // namespace
