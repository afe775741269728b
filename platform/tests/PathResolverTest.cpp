#include <gtest/gtest.h>

#include <map>

#include "paths/FixedPathResolver.h"
#include "paths/XdgPathResolver.h"

namespace {

XdgPathResolver WithEnvironment(std::map<std::string, std::string> values) {
  return XdgPathResolver([values](const char* name) -> std::optional<std::string> {
    if (auto it = values.find(name); it != values.end()) return it->second;
    return std::nullopt;
  });
}

struct PathCase {
  const char* title;
  std::map<std::string, std::string> environment;
  std::string installed, staging, settings, log;
};

TEST(XdgPathResolver, PlacesFollowTheVariablesOrTheirDefaults) {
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

TEST(XdgPathResolver, UserPlacesFailClearlyWithoutHome) {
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

TEST(PathResolver, RefusesFolderNamesThatLeaveTheRoot) {
  FixedPathResolver resolver("/sys", "/cfg", "/state");
  for (const char* name : {"", "..", ".", "a/b"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(resolver.UserSettingsDir(name));
    EXPECT_FALSE(resolver.InstalledSettingsDir(name));
  }
  EXPECT_FALSE(FixedPathResolver("", "", "").StagingSwitchFile());
}

}  // namespace
