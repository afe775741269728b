#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempFolder.h"
#include "defaults/JsonUserDefaults.h"

namespace {

TEST(JsonUserDefaults, TypedValuesSurviveAndRegisteredDefaultsStayInMemory) {
  TempFolder folder;
  const auto file = folder.path() / "Corvalle" / "defaults.json";
  JsonUserDefaults defaults(file);
  defaults.RegisterDefaults({{"NSApplicationCrashOnExceptions", true}});
  defaults.SetString("CurrentVersion", "1.2.0");
  defaults.SetBool("AutoTracking", false);

  EXPECT_EQ(defaults.String("CurrentVersion"), "1.2.0");
  EXPECT_EQ(defaults.Bool("AutoTracking"), false);
  EXPECT_EQ(defaults.Bool("CurrentVersion"), std::nullopt);  // wrong type reads as absent
  EXPECT_EQ(defaults.Bool("NSApplicationCrashOnExceptions"), true);
  EXPECT_EQ(defaults.Keys(), (std::vector<std::string>{"AutoTracking", "CurrentVersion"}));
  EXPECT_TRUE(defaults.LastError().empty());

  JsonUserDefaults reopened(file);
  EXPECT_EQ(reopened.String("CurrentVersion"), "1.2.0");
  EXPECT_EQ(reopened.Bool("NSApplicationCrashOnExceptions"), std::nullopt);
  for (const auto& key : reopened.Keys()) reopened.Remove(key);
  EXPECT_TRUE(defaults.Keys().empty());
}

TEST(JsonUserDefaults, ASecondProcessSeesWhatTheFirstWrote) {
  TempFolder folder;
  const auto file = folder.path() / "defaults.json";
  JsonUserDefaults parent(file);
  parent.SetString("AppVersion", "2.0");

  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    JsonUserDefaults other(file);
    bool seen = other.String("AppVersion") == std::optional<std::string>("2.0");
    other.SetString("FwVersion", "7");
    ::_exit(seen ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(parent.String("FwVersion"), "7");  // the same object reads the other process's write
}

TEST(JsonUserDefaults, DamagedFileReadsEmptyAndUnwritableFolderReports) {
  TempFolder folder;
  auto file = folder.Write("defaults.json", "{\"CurrentVersion\": \"1\"");  // truncated
  JsonUserDefaults defaults(file);
  EXPECT_EQ(defaults.String("CurrentVersion"), std::nullopt);
  defaults.SetString("CurrentVersion", "2");
  EXPECT_EQ(JsonUserDefaults(file).String("CurrentVersion"), "2");

  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  defaults.SetString("CurrentVersion", "3");
  EXPECT_FALSE(defaults.LastError().empty());
  EXPECT_EQ(defaults.String("CurrentVersion"), "2");
}

}  // namespace
