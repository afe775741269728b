#include <nlohmann/json.hpp>

#include <fstream>

#include "Manager/LanguageManager.h"
#include "ServicesFixture.h"

namespace {

using testing::HasSubstr;

class LanguageManagerTest : public ServicesFixture {
 protected:
  LanguageManagerTest() {
    for (const char* name : {"en", "zh-Hans", "zh-Hant"}) {
      folder.Write(std::string("bundle/") + name + ".json", nlohmann::json{{"which", std::string("bundle ") + name}}.dump());
    }
  }
  void Install(const std::string& name) {
    folder.Write("sys/Corvalle/localizable/" + name, nlohmann::json{{"which", "installed " + name}}.dump());
  }
  std::string Which(const char* collation) {
    system.SetCollationIdentifier(collation == nullptr ? std::nullopt : std::optional<std::string>(collation));
    return Languages().localizedString("which");
  }
  LanguageManager& Languages() {
    if (!languages) languages = std::make_unique<LanguageManager>(app, paths, system, Log());
    return *languages;
  }
  std::unique_ptr<LanguageManager> languages;
};

TEST_F(LanguageManagerTest, BundledTableFollowsTheCollationIdentifier) {
  const std::pair<const char*, const char*> cases[] = {
      {"zh-Hans", "bundle zh-Hans"}, {"zh-Hant", "bundle zh-Hant"}, {"fr", "bundle en"},
      {"en", "bundle en"},           {nullptr, "bundle en"},
  };
  for (const auto& [collation, expected] : cases) {
    SCOPED_TRACE(collation == nullptr ? "none" : collation);
    EXPECT_EQ(Which(collation), expected);
  }
  // Every lookup without the installed folder says so.
  auto errors = systemLog.Lines();
  ASSERT_FALSE(errors.empty());
  EXPECT_THAT(errors.back().second, HasSubstr("Error while enumerating files " +
                                              (folder.path() / "sys/Corvalle/localizable").string() + ": "));
}

TEST_F(LanguageManagerTest, InstalledTablesReplaceTheBundle) {
  Install("en.json");
  Install("zh-Hant.json");
  EXPECT_EQ(Which("zh-Hant"), "installed zh-Hant.json");
  EXPECT_EQ(Which("fr"), "installed en.json");
  EXPECT_EQ(Which("zh-Hans"), "installed en.json") << "the installed English table wins over the bundle";

  // A folder holding "en" in its name must not make every table the English one.
  app.bundleName = "Green";
  folder.Write("sys/Green/localizable/zh-Hans.json", R"({"which": "green zh-Hans"})");
  EXPECT_EQ(Which("fr"), "bundle en");
  EXPECT_EQ(Which("zh-Hans"), "green zh-Hans");
}

TEST_F(LanguageManagerTest, BrokenTablesReadAsEmpty) {
  const std::pair<const char*, const char*> cases[] = {
      {"{\"which\": ", "String to JSON error: "},
      {"[\"which\"]", nullptr},
      {"{\"which\": 3}", nullptr},
  };
  for (const auto& [text, logged] : cases) {
    SCOPED_TRACE(text);
    folder.Write("bundle/en.json", text);
    EXPECT_EQ(Which("en"), "which");
    if (logged != nullptr) {
      EXPECT_THAT(systemLog.Lines().back().second, HasSubstr(logged));
    }
  }
  std::filesystem::remove(folder.path() / "bundle/en.json");
  EXPECT_EQ(Which("en"), "which");
  std::filesystem::create_directories(folder.path() / "bundle/en.json");
  Install("en.json");
  std::filesystem::remove(folder.path() / "sys/Corvalle/localizable/en.json");
  std::filesystem::create_directories(folder.path() / "sys/Corvalle/localizable/en.json");
  EXPECT_EQ(Which("en"), "which");
  EXPECT_THAT(systemLog.Lines().back().second, HasSubstr("Get string file error: "));
}

TEST_F(LanguageManagerTest, PresetNamesByPositionAndARewrittenTableTakesEffectAtOnce) {
  folder.Write("bundle/en.json", R"({"presets_name": ["One", "Two", "Three"]})");
  EXPECT_EQ(Languages().presetDisplayName("p", 2), "Three");
  EXPECT_EQ(Languages().presetDisplayName("p", 3), "p");
  EXPECT_EQ(Languages().presetDisplayName("p", -1), "p");
  folder.Write("bundle/en.json", R"({"presets_name": "One"})");
  EXPECT_EQ(Languages().presetDisplayName("p", 0), "p");
  folder.Write("bundle/en.json", R"({"presets_name": ["Uno"]})");
  EXPECT_EQ(Languages().presetDisplayName("p", 0), "Uno");
}

TEST_F(LanguageManagerTest, ImageNamesForTheListedBundleOnly) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"Vistrel Studio", "zh-Hans", "cn_tutorial1"},
      {"Vistrel Studio", "zh-Hant", "tutorial1"},
      {"Corvalle", "zh-Hans", "tutorial1"},
      {"", "zh-Hans", "tutorial1"},
  };
  for (const auto& [bundle, collation, expected] : cases) {
    SCOPED_TRACE(std::string(bundle) + " " + collation);
    app.bundleName = bundle;
    system.SetCollationIdentifier(collation);
    EXPECT_EQ(Languages().localizedImageName("tutorial1"), expected);
  }
}

TEST(Languages, RawValuesRoundTrip) {
  for (auto language : {Languages::en, Languages::zh_TW, Languages::zh_Hans, Languages::system}) {
    EXPECT_EQ(languagesFromRawValue(rawValue(language)), language);
  }
  EXPECT_EQ(rawValue(Languages::zh_TW), "zh-Hant");
  EXPECT_EQ(languagesFromRawValue("zh-hans"), std::nullopt);
  EXPECT_EQ(languagesFromRawValue(""), std::nullopt);
}

TEST(BundledTables, EveryTableTranslatesTheSameKeys) {
  auto load = [](const char* name) {
    std::ifstream in(std::string(CORVALLE_SOURCE_DIR) + "/app/Resources/" + name + ".json");
    return nlohmann::json::parse(in);
  };
  const auto english = load("en");
  for (const char* name : {"zh-Hans", "zh-Hant"}) {
    SCOPED_TRACE(name);
    const auto table = load(name);
    ASSERT_TRUE(table.is_object());
    for (const auto& [key, value] : english.items()) {
      ASSERT_TRUE(table.contains(key)) << key;
      EXPECT_EQ(table[key].type(), value.type()) << key;
      EXPECT_EQ(table[key].size(), value.size()) << key;
    }
    EXPECT_EQ(table.size(), english.size());
  }
  for (const char* key : {"menu_quit", "ap_display_name", "update_no_ask_name", "control_panel_detect_name"}) {
    EXPECT_TRUE(english.contains(key)) << key;
  }
}

}  // namespace
