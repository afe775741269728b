/*
 * Checks starting detached programs and refusing addresses that are not web pages. A detached
 * program gives no result to wait on, so the launch test looks for the file it creates.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "TempFolder.h"
#include "desktop/QtDesktop.h"

namespace {

// A detached program finishes on its own time; wait for what it leaves behind.
bool AppearsWithin(const std::filesystem::path& file, std::chrono::seconds bound) {
  // The steady clock is unaffected by changes to the system time. The file is looked for every 10
  // ms, and the wait ends as soon as it exists.
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!std::filesystem::exists(file)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds{10});
  }
  return true;
}

}  // namespace

TEST(QtDesktop, LaunchesWithTheArgumentsAsGivenAndNoShell) {
  TempFolder folder;
  // The blank and the semicolon are part of one file name; a split argument would never create a
  // file with this whole name.
  const std::filesystem::path odd = folder.path() / "a b; touch c";
  QtDesktop desktop;
  Desktop::LaunchResult launch = desktop.launchDetached("/usr/bin/touch", {odd.string()});
  ASSERT_TRUE(launch.started) << launch.error;
  EXPECT_TRUE(AppearsWithin(odd, std::chrono::seconds{5}));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "c"));
}

TEST(QtDesktop, ALaunchThatCannotStartSaysWhy) {
  TempFolder folder;
  QtDesktop desktop;
  const std::filesystem::path missing = folder.path() / "corvalle-updater";
  Desktop::LaunchResult launch = desktop.launchDetached(missing, {});
  EXPECT_FALSE(launch.started);
  EXPECT_EQ(launch.error, "no program at " + missing.string());

  // This file exists but is plain text, so starting it fails for another reason than above. Some
  // error text is required, not a certain wording.
  const std::filesystem::path plain = folder.Write("not-a-program", "text");
  launch = desktop.launchDetached(plain, {});
  EXPECT_FALSE(launch.started);
  EXPECT_FALSE(launch.error.empty());
}

TEST(QtDesktop, RefusesAddressesThatAreNotWebPages) {
  QtDesktop desktop;
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "relative/page", ""}) {
    EXPECT_FALSE(desktop.openWebAddress(address)) << address;
  }
}
