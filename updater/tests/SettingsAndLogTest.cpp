/*
 * Checks the format of log lines and the loading of settings from JSON files in a real temporary
 * folder. The fixture supplies a bundle folder, a path resolver rooted at "xdg" and a captured
 * system log. A test writes its files, builds a ConfigManager and calls Load, which runs the three
 * loaders in order and returns the messages. The expected message list shows which source was
 * used, and the fields show what was taken from it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Manager/ConfigManager.h"
#include "Manager/LogManager.h"
#include "UpdaterTestSupport.h"
#include "paths/FixedPathResolver.h"

using ::testing::ElementsAre;

TEST(UpdaterLogManager, LinesCarryLevelFileLineFunctionAndThePlainMessage) {
  auto sink = std::make_shared<CapturedSystemLog>();
  LogManager log(sink);
  // Names the line of the log.info call right below, so the two statements must stay adjacent.
  const int line = __LINE__ + 1;
  // The percent signs must come out unchanged; used as a printf format, this message would read
  // arguments that don't exist.
  log.info("100% done %s %n", "loadUpdaterConfig()");
  log.error("bad", "f()");
  log.debug("step", "g()");
  const auto lines = sink->Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].second,
            "[UVCTest][Info] [SettingsAndLogTest.cpp:" + std::to_string(line) + "], loadUpdaterConfig(): 100% done %s %n");
  EXPECT_TRUE(lines[1].second.starts_with("[UVCTest][Error] [SettingsAndLogTest.cpp:"));
  EXPECT_TRUE(lines[1].second.ends_with("], f(): bad"));
  EXPECT_TRUE(lines[2].second.starts_with("[UVCTest][Debug] [SettingsAndLogTest.cpp:"));
  EXPECT_EQ(lines[1].first, SystemLogSink::Priority::kError);
}

class UpdaterSettings : public ::testing::Test {
 protected:
  AppInfo Bundle() {
    AppInfo info;
    info.resourceDir = folder.path() / "bundle";
    std::filesystem::create_directories(info.resourceDir);
    return info;
  }
  // The order matters: the studio name read by the first loader picks the folder in which the
  // second one looks.
  std::vector<std::string> Load(ConfigManager& config) {
    config.loadUpdaterConfig();
    config.loadCustomConfig();
    config.loadTarrowSetting();
    return LoggedMessages(*sink);
  }
  // Members are initialised in this order: log needs sink, and paths needs folder, so both must be
  // declared ahead of their users.
  TempFolder folder;
  std::shared_ptr<CapturedSystemLog> sink = std::make_shared<CapturedSystemLog>();
  LogManager log{sink};
  FixedPathResolver paths{folder.path() / "xdg", {}, {}};
};

TEST_F(UpdaterSettings, NothingToReadKeepsTheDefaultsAndLogsEachFailure) {
  std::filesystem::create_directories(folder.path() / "xdg");
  ConfigManager config(Bundle(), paths, log);
  // The custom config logs twice because the installed copy is missing and the bundled one then
  // fails to load too.
  EXPECT_THAT(Load(config), ElementsAre("Load studio JSON error", "Not found custom config JSON",
                                        "Load custom config JSON error", "Not found tarrow setting JSON",
                                        "Load tarrow setting JSON error"));
  EXPECT_EQ(config.companyNo, "Sarvik");
  EXPECT_EQ(config.studioName, "Tarrowin Studio");
  EXPECT_EQ(config.bundleName, "Tarrowin Studio");
  EXPECT_EQ(config.vidAudio, 11915);
  EXPECT_EQ(config.pidAudio, 20483);
  EXPECT_FALSE(config.isStaging);
  EXPECT_TRUE(config.cameraNames.empty());
}

TEST_F(UpdaterSettings, StudioNameChoosesTheInstalledFolderAndWrongTypesAreIgnored) {
  AppInfo bundle = Bundle();
  folder.Write("bundle/Updater config.json",
               R"({"company_no": "C9", "studio_name": "Corvalle", "vid_audio": "0x2e8b", "pid_audio": 1234})");
  folder.Write("bundle/Custom config.json", R"({"camera_name": ["Bundled"]})");
  // One wrong element rejects its whole list: the 7 also drops "0x0102", while the other two lists
  // of the same file still load.
  folder.Write("xdg/Corvalle/config/Custom config.json",
               R"({"camera_name": ["Pano"], "camera_vid": ["0x1d6b"], "camera_pid": ["0x0102", 7]})");
  // This file is read from the fixed folder "Studio", even though studio_name is "Corvalle" here.
  folder.Write("xdg/Studio/config/TarrowSetting.json", R"({"isStaging": true})");
  ConfigManager config(bundle, paths, log);
  EXPECT_THAT(Load(config), ElementsAre("loadUpdaterConfig from Bundle", "loadCustomConfig from Studio folder"));
  EXPECT_EQ(config.companyNo, "C9");
  EXPECT_EQ(config.bundleName, "Corvalle");
  EXPECT_EQ(config.vidAudio, 11915);  // a string is not an integer
  EXPECT_EQ(config.pidAudio, 1234);
  EXPECT_THAT(config.cameraNames, ElementsAre("Pano"));
  EXPECT_THAT(config.cameraVendorIds, ElementsAre("0x1d6b"));
  EXPECT_TRUE(config.cameraProductIds.empty());  // not a list of strings
  EXPECT_TRUE(config.isStaging);
}

TEST_F(UpdaterSettings, MissingInstalledCustomConfigFallsBackToTheBundledCopy) {
  AppInfo bundle = Bundle();
  folder.Write("bundle/Custom config.json", R"({"camera_name": ["Bundled"], "camera_vid": []})");
  // Valid JSON without isStaging is no error: nothing is logged and the default false stays.
  folder.Write("xdg/Studio/config/TarrowSetting.json", R"({"other": 1})");
  ConfigManager config(bundle, paths, log);
  EXPECT_THAT(Load(config), ElementsAre("Load studio JSON error", "Not found custom config JSON"));
  EXPECT_THAT(config.cameraNames, ElementsAre("Bundled"));
  EXPECT_FALSE(config.isStaging);
}

TEST_F(UpdaterSettings, BrokenFilesAreLoggedAndChangeNothing) {
  AppInfo bundle = Bundle();
  folder.Write("bundle/Updater config.json", "{\"company_no\": ");
  // Well-formed JSON, but a list where an object is expected.
  folder.Write("xdg/Tarrowin Studio/config/Custom config.json", "[1, 2]");
  folder.Write("xdg/Studio/config/TarrowSetting.json", "not json");
  ConfigManager config(bundle, paths, log);
  // The source is logged before parsing, so a broken file gives its "from" line and then its
  // error. The list in the custom config adds no error line of its own.
  EXPECT_THAT(Load(config), ElementsAre("loadUpdaterConfig from Bundle", "Load studio JSON error",
                                        "loadCustomConfig from Studio folder", "Load tarrow setting JSON error"));
  EXPECT_EQ(config.companyNo, "Sarvik");
}
