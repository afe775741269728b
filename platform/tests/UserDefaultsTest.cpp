#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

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

// The defaults file may be private or a link into the user's own dotfiles: a change keeps both.
TEST(JsonUserDefaults, AChangeKeepsTheFileModeAndTheLink) {
  TempFolder folder;
  auto target = folder.Write("dotfiles/defaults.json", R"({"CurrentVersion":"1"})");
  std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::create_directories(folder.path() / "Corvalle");
  const auto link = folder.path() / "Corvalle" / "defaults.json";
  std::filesystem::create_symlink(target, link);
  JsonUserDefaults defaults(link);
  defaults.SetString("CurrentVersion", "2");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(JsonUserDefaults(target).String("CurrentVersion"), "2");
  EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The file is read again when a stat says it changed, not on every access.
TEST(JsonUserDefaults, ReadsTheFileAgainOnlyWhenItChanged) {
  TempFolder folder;
  auto file = folder.Write("defaults.json", R"({"Preset":"A"})");
  const auto written = std::filesystem::last_write_time(file);
  JsonUserDefaults defaults(file);
  EXPECT_EQ(defaults.String("Preset"), "A");

  // Same inode, size and time: taken as unchanged, so the cached value answers.
  {
    std::fstream in_place(file, std::ios::in | std::ios::out | std::ios::binary);
    in_place << R"({"Preset":"B"})";
  }
  std::filesystem::last_write_time(file, written);
  EXPECT_EQ(defaults.String("Preset"), "A");
  std::filesystem::last_write_time(file, written + std::chrono::seconds(1));
  EXPECT_EQ(defaults.String("Preset"), "B");
}

// Damaged files and the ones beyond the size bound are in the settings' damaged-file table; here
// a change that cannot be stored is reported, as a user without write access meets it.
TEST(JsonUserDefaults, AChangeThatCannotBeStoredIsReported) {
  TempFolder folder;
  std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                  std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                                  std::filesystem::perms::others_exec);
  auto file = folder.Write("defaults.json", R"({"CurrentVersion":"2"})");
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Root is not held back by permissions: it steps down to a user who may not write there.
    if (::geteuid() == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    } else {
      std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    }
    std::vector<std::string> reports;
    JsonUserDefaults defaults(file, [&](std::string_view line) { reports.emplace_back(line); });
    defaults.SetString("CurrentVersion", "3");
    const bool reported = reports.size() == 1 && reports[0].find(file.string()) != std::string::npos &&
                          !defaults.LastError().empty();
    ::_exit(reported && defaults.String("CurrentVersion") == std::optional<std::string>("2") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot step down to the user nobody here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed change must be reported and keep the stored value";
}

}  // namespace
