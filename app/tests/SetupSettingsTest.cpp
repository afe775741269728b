#include "Manager/SetupSettings.h"
#include "SettingsFixture.h"
#include "ViewModels/ControlBoardViewModel.h"
#include "defaults/MemoryUserDefaults.h"
#include "dispatch/ManualMainQueue.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class SetupSettingsTest : public SettingsFixture {
 protected:
  void RunSetup() { setupSettings(Config(), defaults, board, Log(), systemLog); }

  MemoryUserDefaults defaults;
  ManualMainQueue queue;
  ControlBoardViewModel board{queue};
};

TEST_F(SetupSettingsTest, VersionCheckAtStart) {
  struct Case {
    const char* title;
    std::optional<std::string> stored;
    bool cleared;
  };
  const Case cases[] = {
      {"first start", std::nullopt, false},
      {"same version", "1.2.3", false},
      {"new version", "1.2.2", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    for (const auto& key : defaults.Keys()) defaults.Remove(key);
    if (c.stored) defaults.SetString("CurrentVersion", *c.stored);
    defaults.SetString("AppVersion", "9.9");
    Cached("Presets.json", R"([{"name": "Cached"}])");
    Cached("Custom config.json", R"({"detect_interval": 4})");
    Bundle("Presets.json", R"([{"name": "Bundle"}])");
    config.reset();

    RunSetup();
    EXPECT_EQ(defaults.String("CurrentVersion"), "1.2.3");
    EXPECT_EQ(defaults.String("AppVersion").has_value(), !c.cleared);
    EXPECT_EQ(std::filesystem::exists(CachedPath("Presets.json")), !c.cleared);
    EXPECT_TRUE(std::filesystem::exists(CachedPath("Custom config.json"))) << "the user's settings stay";
    ASSERT_EQ(Config().presets.size(), 1u);
    EXPECT_EQ(Config().presets[0]->name, c.cleared ? "Bundle" : "Cached");
    EXPECT_EQ(Config().detectInterval, 4);
  }
}

TEST_F(SetupSettingsTest, EndsWithTheSplitWindowAndThePropertyPrint) {
  Cached("Custom config.json", R"({"default_large_navigator": true, "fov2_value": 12})");
  std::vector<bool> split;
  board.splitWindow->addValueChanged([&](bool value) { split.push_back(value); });
  RunSetup();
  EXPECT_TRUE(split.empty()) << "delivered on the main queue";
  queue.Drain();
  EXPECT_THAT(split, ElementsAre(true));

  const auto lines = Infos();
  const std::string rule(46, '=');
  auto first = std::find(lines.begin(), lines.end(), rule);
  ASSERT_NE(first, lines.end());
  ASSERT_EQ(std::count(lines.begin(), lines.end(), rule), 2);
  EXPECT_EQ(*(first + 1), "ConfigManager properties");
  std::vector<std::string> printed(first + 2, first + 2 + ConfigManager::fields().size());
  EXPECT_EQ(printed.front(), "isRunningWithRosetta = false");
  EXPECT_EQ(printed.back(), "bundleName = Corvalle");
  EXPECT_EQ(*(first + 2 + ConfigManager::fields().size()), rule);
  EXPECT_THAT(printed, testing::Contains("fov2Value = 12"));
  EXPECT_THAT(printed, testing::Contains("defaultLargeNavigator = true"));
  EXPECT_THAT(printed, testing::Contains(HasSubstr("manualFocusRect = [{\"h\":0.5,")));

  // Finished goes to the system log only.
  ASSERT_FALSE(systemLog.Lines().empty());
  EXPECT_EQ(systemLog.Lines().back().second, "Setup ConfigManager finished");
  EXPECT_EQ(TempFolder::Read(Log().logFilePath()).find("Setup ConfigManager finished"), std::string::npos);
}

}  // namespace
