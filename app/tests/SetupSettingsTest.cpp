/*
 * Tests the settings step of a start: each test writes files into the temporary folders, runs
 * setupSettings and reads back the ConfigManager, the stored defaults, the folders and the
 * captured log. Config() builds its manager on the first call, so files have to be written before
 * it. After config.reset() the next Config() builds a new manager over the same folders, which is
 * how one test plays several starts, while the log carries on through all of them.
 */
#include "Manager/SetupSettings.h"
#include "SettingsFixture.h"
#include "ViewModels/ControlBoardViewModel.h"
#include "defaults/JsonUserDefaults.h"
#include "defaults/MemoryUserDefaults.h"
#include "dispatch/ManualMainQueue.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class SetupSettingsTest : public SettingsFixture {
 protected:
  // Evaluating Config() here builds the manager if the test has not done so yet.
  void RunSetup() { setupSettings(Config(), defaults, board, Log(), systemLog); }

  MemoryUserDefaults defaults;
  // Holds what is posted to the main queue until the test calls Drain, so a test can look before
  // and after delivery.
  ManualMainQueue queue;
  ControlBoardViewModel board{queue};
};

// Only a stored version that differs from the application's 1.2.3 clears the defaults and the
// cached presets. No stored version counts as a first start and clears nothing, and the custom
// configuration survives in each row.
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
    // The rows share one store and one folder, so each empties the store and writes again the
    // files that the row before may have cleared.
    for (const auto& key : defaults.Keys()) defaults.Remove(key);
    if (c.stored) defaults.SetString("CurrentVersion", *c.stored);
    // A bystander key: whether it is still there afterwards tells if the whole store was cleared
    // or only CurrentVersion rewritten.
    defaults.SetString("AppVersion", "9.9");
    Cached("Presets.json", R"([{"name": "Cached"}])");
    Cached("Custom config.json", R"({"detect_interval": 4})");
    Bundle("Presets.json", R"([{"name": "Bundle"}])");
    // Drops the manager of the row before, so that RunSetup builds one that reads the files just
    // written.
    config.reset();

    RunSetup();
    EXPECT_EQ(defaults.String("CurrentVersion"), "1.2.3");
    EXPECT_EQ(defaults.String("AppVersion").has_value(), !c.cleared);
    EXPECT_EQ(std::filesystem::exists(CachedPath("Presets.json")), !c.cleared);
    EXPECT_TRUE(std::filesystem::exists(CachedPath("Custom config.json"))) << "the user's settings stay";
    ASSERT_EQ(Config().presets.size(), 1u);
    // No installed presets exist here, so once the cached copy is gone the bundled file is the
    // next source.
    EXPECT_EQ(Config().presets[0]->name, c.cleared ? "Bundle" : "Cached");
    EXPECT_EQ(Config().detectInterval, 4);
  }
}

TEST_F(SetupSettingsTest, EndsWithTheSplitWindowAndThePropertyPrint) {
  Cached("Custom config.json", R"({"default_large_navigator": true, "fov2_value": 12})");
  std::vector<bool> split;
  // Registered before the setup, so a value delivered too early, during RunSetup itself, would
  // show in the first check.
  board.splitWindow->addValueChanged([&](bool value) { split.push_back(value); });
  RunSetup();
  EXPECT_TRUE(split.empty()) << "delivered on the main queue";
  queue.Drain();
  EXPECT_THAT(split, ElementsAre(true));

  const auto lines = Infos();
  // The print is a rule of 46 signs, a title, one line for each entry of fields(), and the same
  // rule again. With N fields the closing rule therefore stands N + 2 lines after the first.
  const std::string rule(46, '=');
  auto first = std::find(lines.begin(), lines.end(), rule);
  ASSERT_NE(first, lines.end());
  ASSERT_EQ(std::count(lines.begin(), lines.end(), rule), 2);
  EXPECT_EQ(*(first + 1), "ConfigManager properties");
  std::vector<std::string> printed(first + 2, first + 2 + ConfigManager::fields().size());
  // The first and last lines pin the print to the order of fields().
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

// A damaged file at start: the next source loads, the damaged bytes are kept beside the file, a
// line names it, and quitting then starting again loads the same without another error.
TEST_F(SetupSettingsTest, DamagedFilesAreKeptAsideAndTheNextSourceLoads) {
  // Paths are relative to the temporary folder, so the same string serves to write the damage, to
  // find the path in the error line and to name the kept copy.
  const std::string defaultsFile = "config/Corvalle/defaults.json";
  const std::string cachedPresets = "config/Corvalle/json/Presets.json";
  const std::string installedPresets = "sys/Corvalle/config/Presets.json";
  const std::string cachedConfig = "config/Corvalle/json/Custom config.json";
  struct Case {
    const char* title;
    std::string file;
    std::string damage;
    std::string loaded;  // presets by name, then the detection interval, then the stored defaults
    bool keptAside;
    std::string line;  // what the error line that names the file says
    // A second file to spoil, so that two sources in a row fail; empty when there is none.
    std::string alsoDamaged = {};
  };
  // Well-formed JSON with 2,097,152 filler characters, so its size and not its syntax is what gets
  // it refused.
  const std::string big = R"({"pad":")" + std::string(2 << 20, 'x') + R"("})";
  // Presets are looked for in the cached, then the installed, then the bundled file. A damaged
  // cached copy thus gives "Installed", and with the installed one spoilt too, "Bundle". The
  // interval is 20 from the cached configuration and 10 from the installed one. Damaged defaults
  // start empty and gain only CurrentVersion; the presets stay "Cached", so the 0.1.0 in the cut
  // file does not trigger the clearing of a new version.
  const Case cases[] = {
      {"cached presets cut short", cachedPresets, R"([{"name":"Sta)", "Installed; 20; AutoTracking CurrentVersion",
       true, "Load presets JSON error"},
      {"cached presets a lone object", cachedPresets, R"({"name":"Standard"})",
       "Installed; 20; AutoTracking CurrentVersion", true, "Load presets JSON error"},
      {"cached and installed presets damaged", cachedPresets, "[{", "Bundle; 20; AutoTracking CurrentVersion", true,
       "Load presets JSON error", installedPresets},
      {"installed presets damaged, no cached copy", installedPresets, "", "Bundle; 20; AutoTracking CurrentVersion",
       false, "Load presets JSON error"},
      {"cached custom configuration cut short", cachedConfig, R"({"detect_interval": 5, "fov1)",
       "Cached; 10; AutoTracking CurrentVersion", true, "Load custom config JSON error"},
      {"cached custom configuration an array", cachedConfig, R"([{"detect_interval": 5}])",
       "Cached; 10; AutoTracking CurrentVersion", true, "Load custom config JSON error"},
      {"user defaults cut short", defaultsFile, R"({"AutoTracking":true,"CurrentVersion":"0.1.0","MyChoice":"prec)",
       "Cached; 20; CurrentVersion", true, "User defaults"},
      {"user defaults beyond the size bound", defaultsFile, big, "Cached; 20; CurrentVersion", true, "User defaults"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Also removes the .damaged files of the row before. state/ is left alone because the log
    // lives there and stays in use across rows.
    for (const char* top : {"config", "sys", "bundle"}) std::filesystem::remove_all(folder.path() / top);
    Bundle("Presets.json", R"([{"name": "Bundle"}])");
    Installed("Presets.json", R"([{"name": "Installed"}])");
    Installed("Custom config.json", R"({"detect_interval": 10})");
    Cached("Presets.json", R"([{"name": "Cached"}])");
    Cached("Custom config.json", R"({"detect_interval": 20})");
    folder.Write(defaultsFile, R"({"AutoTracking":true,"CurrentVersion":"1.2.3"})");
    folder.Write("sys/Studio/config/TarrowSetting.json", R"({"isStaging": false})");
    // With a cached copy present the installed presets would not be reached, and their damage
    // would go unnoticed.
    if (c.file == installedPresets) std::filesystem::remove(CachedPath("Presets.json"));
    folder.Write(c.file, c.damage);
    if (!c.alsoDamaged.empty()) folder.Write(c.alsoDamaged, "not JSON");

    // One start of the application: the defaults are read from disk, a new manager is built and
    // set up, and the outcome is put into one string to compare with the loaded column.
    auto start = [&] {
      JsonUserDefaults stored(folder.path() / defaultsFile, [this](std::string_view line) { Log().error(line); });
      config.reset();
      setupSettings(Config(), stored, board, Log(), systemLog);
      std::string loaded;
      for (const auto& preset : Config().presets) loaded += preset->name;
      loaded += "; " + std::to_string(Config().detectInterval) + ";";
      for (const auto& key : stored.Keys()) loaded += " " + key;
      return loaded;
    };
    // The system log keeps the lines of earlier rows, so the search below begins after them.
    const std::size_t linesBefore = systemLog.Lines().size();
    EXPECT_EQ(start(), c.loaded);
    const auto lines = systemLog.Lines();
    const auto named = std::find_if(lines.begin() + static_cast<long>(linesBefore), lines.end(), [&](const auto& l) {
      return l.first == SystemLogSink::Priority::kError && l.second.find(c.line) != std::string::npos &&
             l.second.find((folder.path() / c.file).string()) != std::string::npos;
    });
    EXPECT_NE(named, lines.end()) << "no error line names the file";
    const auto kept = folder.path() / (c.file + ".damaged");
    EXPECT_EQ(std::filesystem::exists(kept), c.keptAside);
    if (c.keptAside) {
      EXPECT_EQ(TempFolder::Read(kept), c.damage);
    }

    // Quitting saves what loaded; the next start finds sound files.
    Config().saveConfigFile();
    // Saving writes cached copies of what was loaded. In the row with damaged installed presets
    // this new copy is what the second start reads, so the file still damaged in sys/ raises no
    // further error.
    Config().savePresetFile();
    const std::size_t errorsAfterFirst = Errors().size();
    EXPECT_EQ(start(), c.loaded);
    EXPECT_EQ(Errors().size(), errorsAfterFirst) << Errors().back();
  }
}

}  // namespace
