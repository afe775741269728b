#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zip.h>

#include <csignal>
#include <set>

#include "TempFolder.h"
#include "appinfo/AppInfo.h"
#include "files/AtomicFile.h"
#include "files/ZipFolder.h"

namespace {

TEST(AtomicFile, ReplacesWholeOrLeavesTheOldFile) {
  TempFolder folder;
  auto file = folder.Write("settings.json", "old contents");
  EXPECT_EQ(WriteFileAtomically(file, "new"), "");
  EXPECT_EQ(TempFolder::Read(file), "new");

  // A write that runs out of room half way (the file-size limit stands in for a full disk).
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  std::string error = WriteFileAtomically(file, std::string(100000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_NE(error, "");
  EXPECT_EQ(TempFolder::Read(file), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "temporary file left";
  EXPECT_NE(WriteFileAtomically(folder.path() / "missing" / "x.json", "y"), "");
}

TEST(AtomicFile, ReadWholeFileReportsMissingAndFolders) {
  TempFolder folder;
  std::string bytes = "stale";
  EXPECT_NE(ReadWholeFile(folder.path() / "none", bytes), "");
  EXPECT_EQ(bytes, "");
  EXPECT_NE(ReadWholeFile(folder.path(), bytes), "");
  EXPECT_NE(ReadWholeFile("", bytes), "");
}

TEST(ZipFolder, ArchiveListsTheFolderUnderItsName) {
  TempFolder folder;
  folder.Write("log/2026_12_31.log", "a line\n");
  folder.Write("log/old/2026_12_01.log", "older\n");
  auto archivePath = folder.path() / "corvalle.zip";
  ASSERT_EQ(ZipFolder(folder.path() / "log", archivePath), "");

  int code = 0;
  zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &code);
  ASSERT_NE(archive, nullptr);
  std::set<std::string> names;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) names.insert(zip_get_name(archive, i, 0));
  zip_stat_t stat;
  ASSERT_EQ(zip_stat(archive, "log/2026_12_31.log", 0, &stat), 0);
  EXPECT_EQ(stat.size, 7u);
  zip_close(archive);
  EXPECT_EQ(names, (std::set<std::string>{"log/", "log/2026_12_31.log", "log/old/", "log/old/2026_12_01.log"}));

  EXPECT_NE(ZipFolder(folder.path() / "none", archivePath), "");
  EXPECT_NE(ZipFolder(folder.path() / "log", folder.path() / "no" / "such" / "a.zip"), "");
}

TEST(AppInfo, ResourcesArePresentFilesOnly) {
  TempFolder folder;
  folder.Write("Config.json", "{}");
  std::filesystem::create_directories(folder.path() / "Presets.json");
  AppInfo info{"Corvalle", "1.0", "corvalle", folder.path()};
  EXPECT_EQ(info.Resource("Config", "json"), folder.path() / "Config.json");
  EXPECT_EQ(info.Resource("Presets", "json"), "");
  EXPECT_EQ(info.Resource("en", "json"), "");
  EXPECT_EQ(AppInfo{}.Resource("Config", "json"), "");
  ::setenv("CORVALLE_TEST_RESOURCES", folder.path().c_str(), 1);
  EXPECT_EQ(AppInfo::LocateResourceDir("CORVALLE_TEST_RESOURCES", "corvalle", "/fallback"), folder.path());
  ::unsetenv("CORVALLE_TEST_RESOURCES");
  EXPECT_EQ(AppInfo::LocateResourceDir("CORVALLE_TEST_RESOURCES", "no-such-share", "/fallback"), "/fallback");
}

}  // namespace
