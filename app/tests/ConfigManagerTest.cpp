/*
 * Checks how ConfigManager loads its settings from JSON files in several places, rejects bad
 * values and writes the user's copies back. A test usually puts files in place through the
 * fixture, calls a load or save on Config(), then compares members and collected log lines. The
 * table returned by ConfigManager::fields() ties file keys to members, and three of the tests walk
 * it instead of naming members by hand. Log lines pile up during a test, so later checks count
 * from a remembered size or expect the running total. A manager keeps its values between loads;
 * config.reset() or Fresh() is what gives a test default values again.
 */
#include <sys/resource.h>

#include <csignal>
#include <set>

#include "SettingsFixture.h"

namespace {

using json = nlohmann::json;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;
using Source = ConfigManager::Source;

class ConfigManagerTest : public SettingsFixture {
 protected:
  // Runs the four loads in a fixed order. The test without any file depends on it, because it
  // finds the tarrow, custom config and presets errors at positions 0, 1 and 2.
  void LoadAll() {
    Config().loadTarrowSetting();
    Config().loadConfig();
    Config().loadCustomConfig();
    Config().loadPreset();
  }
};

// Returns the keys in table order with repeats kept, so a caller can compare the length with a set
// to find duplicates. Fields with a null key are skipped, as building a std::string from null is
// undefined.
std::vector<std::string> Keys(Source source) {
  std::vector<std::string> keys;
  for (const auto& field : ConfigManager::fields()) {
    if (field.source == source && field.key != nullptr) keys.push_back(field.key);
  }
  return keys;
}

// Pins which key belongs to which source. Adding, renaming or moving a key in the table fails here
// until these lists agree, and the source decides which file may set the key and whether it is
// saved.
TEST(ConfigManagerFields, TheTableCarriesTheFileFormatsKeys) {
  // The shared keys as the files spell them (misspellings and capitals included).
  const std::set<std::string> shared = {
      "is_single_speaker_mode", "DOA_offset", "Enable_system_tray", "update_link", "stable_roi_min", "stable_roi_max",
      "beamforming_lasting_ms", "speaker_lasting_ms", "min_rect_ratio", "auto_fit_rect_width_pixels",
      "beamforming_tolerance", "detect_overlap_ratio", "detect_interval", "detect_remove_threshold", "fov1_value",
      "fov2_value", "fov3_value", "default_auto_detect", "max_stretch_ratio", "default_display_mode",
      "doa_pull_source", "default_simple_ui", "default_track_type", "min_rect_side_length", "enable_flip_doa",
      "enable_statistics_doa", "statistics_doa_threshold", "grid_mode_max_count", "connect_retry_time",
      "enable_button_tips", "default_large_navigator", "face_enlarge_ratio", "detect_conf_threshold",
      "video_pan_weight", "transition_frame_count", "display_modes_per_row", "disable_auto_flicker",
      "grid_mode_roi_merge", "max_detect_rect_side_length", "always_do_transition_in_speaker_mode",
      "min_src_height_scale", "grid_compose_mode_max_count", "presentation_mode_presenter_size_level",
      "enable_new_detect_layout", "enable_tutorial", "manual_focus_rect", "present_rect"};
  const std::set<std::string> installed = {
      "version", "camera_name", "camera_pid", "camera_vid", "grid_compose_mode", "group_compose_mode",
      "panorama_mode", "focus_mode", "body_fit_mode", "audio_fit_mode", "grid_mode", "presentation_mode",
      "speaker_mode", "single_speaker_mode", "topdown_mode"};
  const std::set<std::string> bundle = {
      "verdor", "show_powerby", "rectColorR", "rectColorG", "rectColorB", "trackColorR", "trackColorG",
      "trackColorB", "speakColorR", "speakColorG", "speakColorB", "ignoreColorR", "ignoreColorG", "ignoreColorB",
      "focusColorR", "focusColorG", "focusColorB", "tutorialUI", "enable_ota"};
  auto asSet = [](std::vector<std::string> keys) { return std::set<std::string>(keys.begin(), keys.end()); };
  EXPECT_EQ(asSet(Keys(Source::shared)), shared);
  // The set comparison above hides repeats, so the raw length is compared as well.
  EXPECT_EQ(Keys(Source::shared).size(), shared.size()) << "a key listed twice";
  EXPECT_EQ(asSet(Keys(Source::installed)), installed);
  EXPECT_EQ(asSet(Keys(Source::bundle)), bundle);
  EXPECT_THAT(Keys(Source::staging), ElementsAre("isStaging"));

  std::set<std::string> saved, names;
  for (const auto& field : ConfigManager::fields()) {
    // insert().second is false for a name already seen. Names have to be unique because the next
    // test picks expected values by name.
    EXPECT_TRUE(names.insert(field.name).second) << field.name;
    // A saved field must have a key, since a std::string is built from it here without a null
    // check.
    if (field.saved) saved.insert(field.key);
  }
  // Saved keys are the shared and installed ones without "version"; bundle and staging keys must
  // stay out of the user's file.
  std::set<std::string> expectedSaved = shared;
  expectedSaved.insert(installed.begin(), installed.end());
  expectedSaved.erase("version");
  EXPECT_EQ(saved, expectedSaved);
}

TEST_F(ConfigManagerTest, WithoutAnyFileEveryFieldKeepsItsValueFromCreation) {
  LoadAll();
  // These are member names as in field.name, not the keys used in the files. Flags not listed must
  // start as false.
  const std::set<std::string> trueFlags = {"showPowerby", "enableOta", "gridComposeMode", "defaultAutoDetect",
                                           "enableTutorial"};
  for (const auto& field : ConfigManager::fields()) {
    SCOPED_TRACE(field.name);
    // Each table entry holds a variant of pointers to members. The lambda is instantiated for each
    // alternative, so the branches need if constexpr: value.empty(), for one, would not compile
    // for a number. A new member type without empty() needs its own branch.
    std::visit(
        [&](auto member) {
          const auto& value = Config().*member;
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, bool>) {
            EXPECT_EQ(value, trueFlags.count(field.name) == 1);
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            EXPECT_EQ(value, 0);
          } else if constexpr (std::is_same_v<T, double>) {
            EXPECT_EQ(value, std::string(field.name) == "startTimestamp" ? 1767182400.5 : 0.0);
          } else if constexpr (std::is_same_v<T, std::string>) {
            EXPECT_EQ(value, std::string(field.name) == "bundleName" ? "Corvalle" : "");
          } else if constexpr (std::is_same_v<T, std::optional<std::filesystem::path>>) {
            // The locations are set even though no file exists there yet; only a missing user
            // folder leaves configFileURL unset.
            EXPECT_TRUE(value.has_value());
          } else {
            EXPECT_TRUE(value.empty()) << "lists stay empty, the rectangles too";
          }
        },
        field.member);
  }
  EXPECT_EQ(Config().configFileURL, CachedPath("Custom config.json"));
  EXPECT_EQ(Config().presetFileURL, CachedPath("Presets.json"));
  EXPECT_TRUE(std::filesystem::is_directory(CachedPath("")));
  auto errors = Errors();
  // Four loads give three lines, because loadConfig says nothing when its file is absent. ASSERT
  // stops the test before the indexing below could run past the end.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_THAT(errors[0], StartsWith("Load tarrow setting JSON error"));
  EXPECT_THAT(errors[1], StartsWith("Load custom config JSON error"));
  EXPECT_THAT(errors[2], StartsWith("Load presets JSON error"));
  EXPECT_THAT(systemLog.Lines()[1].second, HasSubstr("loadCustomConfig()")) << "lines name their operation";
}

// Integers accept numbers without a fraction, so 5.0 becomes 5 while 5.5 is refused. Fractions
// accept whole numbers, so 1 becomes 1.0, and flags accept just true and false. A refused value
// leaves the default in place: default_auto_detect given 1 stays true.
TEST_F(ConfigManagerTest, AKeyAppliesOnlyWhenItsValueHasTheFieldsExactType) {
  struct Case {
    const char* key;
    const char* value;
    // Compared with configDictionary(), so a refused integer shows up as its default 0 and not as
    // an absent key.
    json expected;  // the saved form afterwards
    bool refused;   // an error line names the key
  };
  // 9223372036854775807 is the largest int64 and is taken; one more, or 1e300, is refused and
  // neither wraps nor saturates. Lists of strings are all or nothing: ["a", 1] leaves an empty
  // list, not ["a"]. In the last case the stray 5 refuses the whole list, and the still empty
  // field is then filled with the default rectangle.
  const Case cases[] = {
      {"detect_interval", "5", 5, false},
      {"detect_interval", "5.0", 5, false},
      {"detect_interval", "-7", -7, false},
      {"detect_interval", "5.5", 0, true},
      {"detect_interval", "\"777\"", 0, true},
      {"detect_interval", "true", 0, true},
      {"detect_interval", "null", 0, true},
      {"detect_interval", "1e300", 0, true},
      {"detect_interval", "9223372036854775808", 0, true},
      {"detect_interval", "9223372036854775807", INT64_MAX, false},
      {"DOA_offset", "42.5", 0, true},
      {"detect_overlap_ratio", "1", 1.0, false},
      {"detect_overlap_ratio", "0.35", 0.35, false},
      {"detect_overlap_ratio", "false", 0.0, true},
      {"default_auto_detect", "1", true, true},
      {"default_auto_detect", "false", false, false},
      {"camera_name", "[\"a\", 1]", json::array(), true},
      {"camera_name", "\"a\"", json::array(), true},
      {"camera_name", "[\"a\", \"b\"]", json{"a", "b"}, false},
      {"update_link", "{\"name\": \"default\"}", json::array(), true},
      {"present_rect", "[{\"x\": 1, \"y\": 2, \"w\": 3, \"h\": 4}, 5]", json{{{"x", 0.4}, {"y", 0.2}, {"w", 0.2}, {"h", 0.5}}},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value);
    // The value is pasted in as raw JSON text. It has to be the installed file, because
    // camera_name is an installed key and would be ignored in the cached copy.
    Installed("Custom config.json", std::string("{\"") + c.key + "\": " + c.value + "}");
    // Without a new manager, the 5 accepted by an early case would still be there when a later
    // value is refused and 0 is expected.
    config.reset();
    // Taken before the load, so that a refusal logged by an earlier case with the same key does
    // not count for this one.
    const std::size_t before = Errors().size();
    Config().loadCustomConfig();
    EXPECT_EQ(Config().configDictionary()[c.key], c.expected);
    const auto errors = Errors();
    const bool named = std::any_of(errors.begin() + static_cast<long>(before), errors.end(), [&](const std::string& e) {
      return e.find(std::string("\"") + c.key + "\"") != std::string::npos && e.find("refused") != std::string::npos;
    });
    EXPECT_EQ(named, c.refused);
  }
}

// Both files are read, installed first, and merged key by key: detect_interval goes from 10 to 20,
// while fov1_value stays 30 because the cached copy lacks it. The cached camera_name and grid_mode
// are installed keys and are dropped without an error line.
TEST_F(ConfigManagerTest, CachedCopyOverridesTheInstalledSharedKeysOnly) {
  Installed("Custom config.json",
            R"({"camera_name": ["Cam"], "grid_mode": false, "fov1_value": 30, "detect_interval": 10})");
  Cached("Custom config.json", R"({"camera_name": ["X"], "grid_mode": true, "detect_interval": 20})");
  Config().loadCustomConfig();
  EXPECT_EQ(Config().cameraNames, std::vector<std::string>{"Cam"});
  EXPECT_FALSE(Config().gridMode);
  EXPECT_EQ(Config().detectInterval, 20);
  EXPECT_EQ(Config().fov1Value, 30);
  EXPECT_THAT(Infos(), ElementsAre("loadCustomConfig from Studio folder", "loadCustomConfig from cache folder"));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ConfigManagerTest, StructuredKeys) {
  // An empty rectangle list becomes one default rectangle. Incomplete entries are left out one by
  // one: the first rectangle has no "h" and the link "x" has no "link", yet their neighbours load.
  Cached("Custom config.json", R"({
    "manual_focus_rect": [],
    "present_rect": [{"x": 0.1, "y": 0.2, "w": 0.3}, {"x": 0.5, "y": 0.5, "w": 0.25, "h": 0.25}],
    "update_link": [{"name": "default", "link": "L"}, {"name": "x"}, {"name": "other", "link": "M"}]})");
  Config().loadCustomConfig();
  EXPECT_EQ(Config().manualFocusRect, std::vector<FocusRect>{FocusRect::defaultRect()});
  EXPECT_EQ(Config().presentRect, (std::vector<FocusRect>{{0.5, 0.5, 0.25, 0.25}}));
  // updateLink takes the link of the entry named "default", while updateLinks keeps the complete
  // entries in file order.
  EXPECT_EQ(Config().updateLink, "L");
  EXPECT_EQ(Config().updateLinks, (std::vector<LinkModel>{{"default", "L"}, {"other", "M"}}));

  // A list that is not one of objects changes nothing, and an empty object still fills the rectangles.
  Config().applyCustomConfig(json::parse(R"({"update_link": [1], "present_rect": {"x": 1}})"));
  EXPECT_EQ(Config().updateLinks.size(), 2u);
  EXPECT_EQ(Config().presentRect.size(), 1u);
  // Needs a manager whose rectangle lists are still empty, as Config() already holds one rectangle
  // that would hide the filling.
  auto other = Fresh();
  other->applyCustomConfig(json::object());
  EXPECT_EQ(other->presentRect, std::vector<FocusRect>{FocusRect::defaultRect()});
}

// Unlike the custom configuration, presets are not merged: the cached file wins over the installed
// one, and that over the bundle's.
TEST_F(ConfigManagerTest, ExactlyOnePresetsFileIsRead) {
  Bundle("Presets.json", R"([{"name": "Bundle"}])");
  // Display names follow position in the list, not the preset's name: the first preset gets
  // "Standard", the second "Own".
  Bundle("en.json", R"({"presets_name": ["Standard", "Own"]})");
  Config().loadPreset();
  ASSERT_EQ(Config().presets.size(), 1u);
  EXPECT_EQ(Config().presets[0]->name, "Bundle");
  EXPECT_EQ(Config().presets[0]->displayName, "Standard");

  Installed("Presets.json", R"([{"name": "Installed"}])");
  Config().loadPreset();
  EXPECT_EQ(Config().presets[0]->name, "Installed");

  Cached("Presets.json", R"([{"ev_value": 1}, {"name": "Custom", "flickr_level": 0, "ev_value": 0.5,
                             "lighting_value": 3, "gamma_value": 4, "nr_value": 5, "beauty_ratio": 6}])");
  // Has to be set before loading, because the flicker level is converted while the presets are
  // read and not when they are used.
  Config().disableAutoFlicker = true;
  Config().loadPreset();
  ASSERT_EQ(Config().presets.size(), 2u);
  EXPECT_EQ(Config().presets[0]->name, "") << "an entry without a name is still kept";
  EXPECT_EQ(Config().presets[0]->ev, 1.0);
  const PresetModel& custom = *Config().presets[1];
  EXPECT_EQ(custom.displayName, "Own");
  EXPECT_EQ(custom.flickr, 1) << "no automatic flicker: 0 loads as 50 Hz";
  EXPECT_EQ(std::tie(custom.ev, custom.lighting, custom.gamma, custom.nr, custom.beauty),
            std::make_tuple(0.5, 3, 4, 5, 6));
  EXPECT_EQ(Config().customPresetTitle, "Own");
  // Each load logs the places it goes through, bundle first, up to the one that wins. With one,
  // two and then three files present, the three loads give 1 + 2 + 3 lines.
  EXPECT_THAT(Infos(), ElementsAre("loadPreset from Bundle", "loadPreset from Bundle", "loadPreset from Studio folder",
                                   "loadPreset from Bundle", "loadPreset from Studio folder",
                                   "loadPreset from cache folder"));

  EXPECT_TRUE(Errors().empty());

  // A cached file that is not a list of presets is damaged: the installed presets load instead.
  Cached("Presets.json", R"([{"name": "a"}, 2])");
  // The stray 2 discards the whole cached list, including the valid entry "a", and the two presets
  // held from before are replaced by the single installed one.
  Config().loadPreset();
  ASSERT_EQ(Config().presets.size(), 1u);
  EXPECT_EQ(Config().presets[0]->name, "Installed");
  EXPECT_EQ(Errors().size(), 1u);
}

// Gives every saved field a value unlike its default.
void SetEverySavedField(ConfigManager& config) {
  // Counts table positions, unsaved fields included, so numeric fields get distinct values and two
  // swapped keys would show.
  int index = 0;
  for (const auto& field : ConfigManager::fields()) {
    ++index;
    if (!field.saved) continue;
    std::visit(
        [&](auto member) {
          auto& value = config.*member;
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, bool>) {
            value = !value;
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            value = 1000 + index;
          } else if constexpr (std::is_same_v<T, double>) {
            value = index + 0.1;
          } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
            value = {"s" + std::to_string(index), "0x1a2b"};
          } else if constexpr (std::is_same_v<T, std::vector<LinkModel>>) {
            // One entry must be named "default", because the reload test expects updateLink to
            // come from it.
            value = {{"default", "https://example.com/u"}, {"mirror", "https://example.com/m"}};
          } else if constexpr (std::is_same_v<T, std::vector<FocusRect>>) {
            value = {{0.125, 0.25, 0.5, 0.75}, {0.1, 0.2, 0.3, 0.4 + index}};
          } else {
            // This branch is also instantiated for member types that no saved field may have, so
            // it has to fail at run time. A saved field of a new type is thereby reported instead
            // of going untested.
            FAIL() << "no test value for " << field.name;
          }
        },
        field.member);
  }
}

TEST_F(ConfigManagerTest, SaveAndReloadKeepsEverySavedKey) {
  SetEverySavedField(Config());
  // These three get values unlike their defaults, so their absence from the file cannot be put
  // down to skipped defaults.
  Config().verdor = "C01";
  Config().isStaging = true;
  Config().version = 3;
  Config().saveConfigFile();
  const std::string bytes = TempFolder::Read(CachedPath("Custom config.json"));
  EXPECT_EQ(bytes.find('\n'), std::string::npos) << "compact";
  const json saved = json::parse(bytes);
  EXPECT_EQ(saved, Config().configDictionary());
  for (const char* absent : {"verdor", "isStaging", "version", "show_powerby", "tutorialUI"}) {
    EXPECT_FALSE(saved.contains(absent)) << absent;
  }

  // Installed keys come back from an installed file, shared ones from the user's copy.
  Installed("Custom config.json", bytes);
  // A new manager starts from defaults, so whatever matches below must have come from the two
  // files.
  auto reloaded = Fresh();
  reloaded->loadCustomConfig();
  EXPECT_EQ(reloaded->configDictionary(), saved);
  EXPECT_EQ(reloaded->updateLink, "https://example.com/u");
}

// Values are rounded, not cut: 1.23456789 becomes 1.234568. No zeros are padded on, and the comma
// in the expected text proves that no digit follows 0.1 or 0.35.
TEST_F(ConfigManagerTest, FractionsAreSavedWithSixDecimals) {
  Config().detectOverlapRatio = 0.1;
  Config().faceEnlargeRatio = 0.35;
  Config().minRectRatio = 1.23456789;
  auto preset = std::make_shared<PresetModel>();
  preset->name = "Custom";
  // Comparing the whole document below means that an extra key for the display name would fail the
  // test. Fields left at 0 must still be written.
  preset->displayName = "never written";
  preset->ev = 1.23456789;
  preset->flickr = 2;
  Config().presets = {preset};
  Config().saveConfigFile();
  Config().savePresetFile();
  const std::string configText = TempFolder::Read(CachedPath("Custom config.json"));
  EXPECT_THAT(configText, HasSubstr("\"detect_overlap_ratio\":0.1,"));
  EXPECT_THAT(configText, HasSubstr("\"face_enlarge_ratio\":0.35,"));
  EXPECT_THAT(configText, HasSubstr("\"min_rect_ratio\":1.234568,"));
  EXPECT_EQ(json::parse(TempFolder::Read(CachedPath("Presets.json"))),
            json::parse(R"([{"name":"Custom","ev_value":1.234568,"flickr_level":2,"lighting_value":0,
                             "gamma_value":0,"nr_value":0,"beauty_ratio":0}])"));
}

// A save that runs out of room must report it in the log and leave the earlier file readable, not
// cut short.
TEST_F(ConfigManagerTest, AFailedSaveKeepsThePreviousFileWhole) {
  Config().detectInterval = 7;
  Config().saveConfigFile();
  const std::string before = TempFolder::Read(CachedPath("Custom config.json"));

  // 2000 names of 40 characters make at least 80,000 bytes, far more than the 8192 allowed below.
  Config().cameraNames.assign(2000, std::string(40, 'n'));
  // Writing past the size limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with an error that the save can handle.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Lowers the soft limit alone; a process without privileges could not raise a lowered hard limit
  // again.
  small.rlim_cur = 8192;
  ::setrlimit(RLIMIT_FSIZE, &small);
  // The limit applies to the whole process, so keep assertions that return early out of this
  // stretch: they would leave it in force for later tests.
  Config().saveConfigFile();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(TempFolder::Read(CachedPath("Custom config.json")), before);
  ASSERT_FALSE(Errors().empty());
  EXPECT_THAT(Errors().back(), StartsWith("saveToJsonFile "));
  auto reloaded = Fresh();
  reloaded->loadCustomConfig();
  EXPECT_EQ(reloaded->detectInterval, 7);
}

// The user's copies may be private, or links into a folder of their own: saves keep both.
TEST_F(ConfigManagerTest, SavesKeepTheFileModeAndWriteThroughALink) {
  const auto target = folder.Write("dotfiles/Custom config.json", "{}");
  // create_symlink does not make parent folders, so the cache folder must exist first.
  std::filesystem::create_directories(CachedPath(""));
  std::filesystem::create_symlink(target, CachedPath("Custom config.json"));
  const auto presets = folder.Write("config/Corvalle/json/Presets.json", "[]");
  const auto privateMode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
  // Set explicitly, since the mode of a newly created file depends on the umask.
  std::filesystem::permissions(presets, privateMode);
  Config().detectInterval = 9;
  Config().presets = {std::make_shared<PresetModel>()};
  Config().saveConfigFile();
  Config().savePresetFile();
  // A save that renamed a new file onto this path would replace the link with a plain file and
  // leave the target at "{}".
  EXPECT_TRUE(std::filesystem::is_symlink(CachedPath("Custom config.json")));
  EXPECT_EQ(json::parse(TempFolder::Read(target))["detect_interval"], 9);
  // The mask keeps the nine read, write and execute bits and drops set-id and sticky bits from the
  // comparison.
  EXPECT_EQ(std::filesystem::status(presets).permissions() & std::filesystem::perms::all, privateMode);
  EXPECT_EQ(json::parse(TempFolder::Read(presets)).size(), 1u);
}

// An unreadable document or a top level that is no object costs one line for the file, and wrong
// types cost one line per refused key, hence 3. Either way the installed 10 and 3 survive: the
// truncated text does not apply its leading 5. An empty file counts as damaged, whereas an absent
// cached copy beside an installed file is silent.
TEST_F(ConfigManagerTest, MalformedCustomConfigurationsLeaveTheFieldsAlone) {
  struct Case {
    const char* title;
    const char* text;
    std::size_t logged;  // error lines
    std::int64_t detectInterval;
    // Stays 1 throughout, because the default rectangle fills the list that neither file sets
    // validly.
    std::size_t rects;  // entries of manualFocusRect afterwards
  };
  const Case cases[] = {
      {"not JSON", "detect_interval = 5", 1, 10, 1},
      {"truncated", R"({"detect_interval": 5, "fov1_value": )", 1, 10, 1},
      {"empty", "", 1, 10, 1},
      {"top level an array", R"([{"detect_interval": 5}])", 1, 10, 1},
      {"wrong types", R"({"detect_interval": "5", "fov1_value": [], "manual_focus_rect": "none"})", 3, 10, 1},
      {"binary", "\xff\xfe{\x01", 1, 10, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Installed("Custom config.json", R"({"detect_interval": 10, "fov1_value": 3})");
    Cached("Custom config.json", c.text);
    config.reset();
    const auto errorsBefore = Errors().size();
    Config().loadCustomConfig();
    EXPECT_EQ(Config().detectInterval, c.detectInterval);
    EXPECT_EQ(Config().fov1Value, 3);
    EXPECT_EQ(Config().manualFocusRect.size(), c.rects);
    EXPECT_EQ(Errors().size() - errorsBefore, c.logged);
    // A single line means the file was rejected as a whole; the case with three logs refusals by
    // key, which begin differently.
    if (c.logged == 1) {
      EXPECT_THAT(Errors().back(), StartsWith("Load custom config JSON error"));
    }
  }
}

TEST_F(ConfigManagerTest, BundleConfigurationAndStagingSwitch) {
  // A bad value spoils just its own key: 3.5 is no integer and "no" is no flag, but the other four
  // keys load.
  Bundle("Config.json", R"({"verdor": "C42", "show_powerby": false, "rectColorR": 255, "speakColorB": 3.5,
                            "tutorialUI": ["t1", "t2"], "enable_ota": "no"})");
  Config().loadConfig();
  EXPECT_EQ(Config().verdor, "C42");
  EXPECT_FALSE(Config().showPowerby);
  EXPECT_EQ(Config().rectColorR, 255);
  EXPECT_EQ(Config().speakColorB, 0);
  EXPECT_EQ(Config().tutorialUI, (std::vector<std::string>{"t1", "t2"}));
  EXPECT_TRUE(Config().enableOta);
  // ElementsAre pins the order too. A loader walking the parsed object, which nlohmann sorts by
  // key, would log enable_ota first.
  EXPECT_THAT(Errors(), ElementsAre(HasSubstr("\"speakColorB\" refused"), HasSubstr("\"enable_ota\" refused")));

  // The same manager is kept, so "C42" shows that a useless file leaves earlier values standing.
  // loadCustomConfig differs here: it logs a line for a top level array.
  Bundle("Config.json", R"(["verdor"])");
  Config().loadConfig();
  EXPECT_EQ(Config().verdor, "C42");
  EXPECT_EQ(Errors().size(), 2u) << "an array is passed over without a line";
  Bundle("Config.json", "{");
  Config().loadConfig();
  ASSERT_EQ(Errors().size(), 3u);
  EXPECT_THAT(Errors()[2], StartsWith("ConfigManager load Config error"));

  folder.Write("sys/Studio/config/TarrowSetting.json", R"({"isStaging": true})");
  Config().loadTarrowSetting();
  EXPECT_TRUE(Config().isStaging);
  // The number 1 is not accepted as true; the flag stays true from the previous load and does not
  // fall back to false.
  folder.Write("sys/Studio/config/TarrowSetting.json", R"({"isStaging": 1})");
  Config().loadTarrowSetting();
  EXPECT_TRUE(Config().isStaging);
  EXPECT_THAT(Errors().back(), HasSubstr("\"isStaging\" refused"));
}

TEST_F(ConfigManagerTest, WithoutAUserFolderNothingIsSavedOrRemoved) {
  // Replaced before the first Config() call, so the manager is set up with an empty user folder.
  // Saves and removals then do nothing and log nothing, and bundleName stays empty too.
  paths = FixedPathResolver(folder.path() / "sys", "", folder.path() / "state");
  Config().saveConfigFile();
  Config().savePresetFile();
  Config().removePresetFile();
  EXPECT_FALSE(Config().configFileURL);
  EXPECT_EQ(Config().bundleName, "");
  EXPECT_TRUE(Errors().empty());
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "config"));

  // The existing manager has no file locations, so a new one is needed once the paths name a user
  // folder. Removing a presets file that does not exist is then an error, unlike above.
  config.reset();
  paths = FixedPathResolver(folder.path() / "sys", folder.path() / "config", folder.path() / "state");
  Config().removePresetFile();
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_THAT(Errors()[0], StartsWith("removePresetFile error: "));
}

// Loads the real resources, with the user folder still in the temporary one. An absent tarrow,
// custom config or presets file would log an error, so the empty log also shows that those exist.
TEST_F(ConfigManagerTest, ShippedFilesLoadCleanly) {
  const auto resources = std::filesystem::path(CORVALLE_SOURCE_DIR) / "app" / "Resources";
  app.resourceDir = resources;
  paths = FixedPathResolver(resources / "installed", folder.path() / "config", folder.path() / "state");
  LoadAll();
  EXPECT_TRUE(Errors().empty());
  EXPECT_FALSE(Config().isStaging);
  EXPECT_EQ(Config().manualFocusRect, std::vector<FocusRect>{FocusRect::defaultRect()});
  // ASSERT is needed because back() on an empty vector is undefined.
  ASSERT_FALSE(Config().presets.empty());
  EXPECT_EQ(Config().presets.back()->name, "Custom");
  EXPECT_EQ(Config().customPresetTitle, "Custom");
  // The sample installed file spells out every key a user's copy carries.
  auto sample = json::parse(TempFolder::Read(resources / "installed/Corvalle/config/Custom config.json"));
  const json dictionary = Config().configDictionary();
  // Checked in one direction: the sample may hold further keys, such as "version", which is read
  // but not saved. A new saved key therefore has to be added to the sample as well.
  for (const auto& [key, value] : dictionary.items()) EXPECT_TRUE(sample.contains(key)) << key;
}

}  // namespace
