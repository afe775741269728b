/*
 * Runs atomic file writing, folder zipping and resource lookup against real files on disk. A test
 * builds its own TempFolder, writes its input there, calls the code, and then reads the folder
 * back to see what changed and what was left behind. The write, read and zip functions return an
 * error text, with an empty string for success, so a comparison with "" is a check for success or
 * failure. Two tests lower the file-size limit to stop a write half way: one in this process,
 * which must put the limit back, and one in a forked child that dies of it.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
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
  // The limit belongs to the whole process, so it is kept here and put back before the checks;
  // otherwise later writes in this test program would be cut short too.
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Just the soft limit goes down. An unprivileged process may raise it again up to the hard
  // limit, but could not raise a lowered hard limit.
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  // With SIGXFSZ ignored, passing the limit makes the write fail with an error instead of ending
  // the process. 100000 bytes against a limit of 4096 means that some bytes fit before the
  // failure.
  std::string error = WriteFileAtomically(file, std::string(100000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_NE(error, "");
  EXPECT_EQ(TempFolder::Read(file), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "temporary file left";
  EXPECT_NE(WriteFileAtomically(folder.path() / "missing" / "x.json", "y"), "");
}

// Names in `folder`, sorted.
std::set<std::string> Names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// Follows a link to its target. The mask is 0777, so set-id and sticky bits are dropped from the
// comparison.
std::filesystem::perms Mode(const std::filesystem::path& file) {
  return std::filesystem::status(file).permissions() & std::filesystem::perms::all;
}

// A writer that dies inside its write (the file-size signal ends it as abruptly as kill -9)
// leaves neither a temporary file nor a changed file behind.
TEST(AtomicFile, AWriterKilledMidWriteLeavesNoTemporaryFile) {
  TempFolder folder;
  auto file = folder.Write("defaults.json", "{\"kept\":true}");
  // A file left by one round would still be there after the last, so the single check below the
  // loop covers all three.
  for (int round = 0; round < 3; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A child inherits ignored signals from its parent, so the default action, which ends the
      // process, is set explicitly.
      std::signal(SIGXFSZ, SIG_DFL);
      // Both limits drop to 8192, but in the child alone; the parent goes on with its own.
      rlimit small{8192, 8192};
      ::setrlimit(RLIMIT_FSIZE, &small);
      // The 1 MiB write is far over the limit. Should it return after all, _exit ends the child
      // with a normal status, which the WIFSIGNALED check rejects, and without running the exit
      // handlers copied from the parent.
      WriteFileAtomically(file, std::string(1 << 20, 'x'));
      ::_exit(0);
    }
    int status = 0;
    // Waiting for the child before looking at the folder makes sure that nothing is still writing
    // there.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was meant to die in its write";
  }
  EXPECT_EQ(Names(folder.path()), std::set<std::string>{"defaults.json"});
  EXPECT_EQ(TempFolder::Read(file), "{\"kept\":true}");
}

TEST(AtomicFile, ARewriteKeepsTheModeAndWritesThroughALink) {
  TempFolder folder;
  auto file = folder.Write("private.json", "old");
  // Mode 0600 is stricter than what a new file gets under a usual umask, so a replacement that did
  // not take over the old mode would show.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_EQ(WriteFileAtomically(file, "new"), "");
  EXPECT_EQ(Mode(file), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // The settings folder keeps a link to a file elsewhere (a dotfiles checkout): the link stays.
  auto target = folder.Write("dotfiles/defaults.json", "old");
  std::filesystem::create_directories(folder.path() / "config");
  const auto link = folder.path() / "config" / "defaults.json";
  // A relative link is resolved from the folder that holds it, here config, and not from the
  // working directory.
  std::filesystem::create_symlink("../dotfiles/defaults.json", link);
  ASSERT_EQ(WriteFileAtomically(link, "through the link"), "");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(TempFolder::Read(target), "through the link");
  EXPECT_EQ(Names(folder.path() / "dotfiles"), std::set<std::string>{"defaults.json"});

  // A link whose target does not exist yet gets that target made.
  std::filesystem::create_symlink("../dotfiles/new.json", folder.path() / "config" / "new.json");
  ASSERT_EQ(WriteFileAtomically(folder.path() / "config" / "new.json", "made"), "");
  EXPECT_EQ(TempFolder::Read(folder.path() / "dotfiles" / "new.json"), "made");
}

// A temporary file of an earlier writer that never finished goes at the next write; a fresh one
// (a writer at work right now) and other programs' files stay.
TEST(AtomicFile, StaleTemporaryFilesOfTheSameFileGo) {
  TempFolder folder;
  auto file = folder.Write("defaults.json", "{}");
  // The name is a dot, the target's name, another dot and six characters. The last two files below
  // each break one part of that pattern: one names another target, the other has a longer ending.
  auto stale = folder.Write(".defaults.json.Ab12Cd", "half");
  auto fresh = folder.Write(".defaults.json.Zz99Yy", "in progress");
  folder.Write(".other.json.Ab12Cd", "not ours");
  folder.Write(".defaults.json.too-long-to-be-ours", "not ours");
  // Everything but the fresh file is made an hour old. Age alone then separates the stale file
  // from the fresh one, and the two foreign files must survive because of their names.
  const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::filesystem::last_write_time(stale, hourAgo);
  std::filesystem::last_write_time(folder.path() / ".other.json.Ab12Cd", hourAgo);
  std::filesystem::last_write_time(folder.path() / ".defaults.json.too-long-to-be-ours", hourAgo);
  ASSERT_EQ(WriteFileAtomically(file, "{\"a\":1}"), "");
  EXPECT_EQ(Names(folder.path()), (std::set<std::string>{"defaults.json", ".defaults.json.Zz99Yy", ".other.json.Ab12Cd",
                                                         ".defaults.json.too-long-to-be-ours"}));
}

TEST(AtomicFile, ReadWholeFileReportsMissingAndFolders) {
  TempFolder folder;
  // Starts non-empty so that the check after the failed read shows the buffer being cleared.
  std::string bytes = "stale";
  EXPECT_NE(ReadWholeFile(folder.path() / "none", bytes), "");
  EXPECT_EQ(bytes, "");
  // On Linux a folder can be opened for reading and fails at the read itself, a different failure
  // from a missing path.
  EXPECT_NE(ReadWholeFile(folder.path(), bytes), "");
  EXPECT_NE(ReadWholeFile("", bytes), "");
}

TEST(ZipFolder, ArchiveListsTheFolderUnderItsName) {
  TempFolder folder;
  folder.Write("log/2026_12_31.log", "a line\n");
  folder.Write("log/old/2026_12_01.log", "older\n");
  // The archive lies beside the log folder, not in it, so it cannot turn up among its own entries.
  auto archivePath = folder.path() / "corvalle.zip";
  ASSERT_EQ(ZipFolder(folder.path() / "log", archivePath), "");

  int code = 0;
  zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &code);
  ASSERT_NE(archive, nullptr);
  std::set<std::string> names;
  // libzip owns the returned name; the set copies it into a string, so the names outlast
  // zip_close.
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) names.insert(zip_get_name(archive, i, 0));
  zip_stat_t stat;
  ASSERT_EQ(zip_stat(archive, "log/2026_12_31.log", 0, &stat), 0);
  // The size is that of the uncompressed contents: "a line\n" is 7 bytes.
  EXPECT_EQ(stat.size, 7u);
  zip_close(archive);
  // Folders have entries of their own, marked by a trailing slash, and paths start at the zipped
  // folder's name rather than at the root of the disk.
  EXPECT_EQ(names, (std::set<std::string>{"log/", "log/2026_12_31.log", "log/old/", "log/old/2026_12_01.log"}));

  EXPECT_NE(ZipFolder(folder.path() / "none", archivePath), "");
  EXPECT_NE(ZipFolder(folder.path() / "log", folder.path() / "no" / "such" / "a.zip"), "");
}

TEST(AppInfo, ResourcesArePresentFilesOnly) {
  TempFolder folder;
  folder.Write("Config.json", "{}");
  // A folder with a resource's name exists on disk but must not count as a resource.
  std::filesystem::create_directories(folder.path() / "Presets.json");
  AppInfo info{"Corvalle", "1.0", "corvalle", folder.path()};
  EXPECT_EQ(info.Resource("Config", "json"), folder.path() / "Config.json");
  EXPECT_EQ(info.Resource("Presets", "json"), "");
  EXPECT_EQ(info.Resource("en", "json"), "");
  EXPECT_EQ(AppInfo{}.Resource("Config", "json"), "");
  ::setenv("CORVALLE_TEST_RESOURCES", folder.path().c_str(), 1);
  EXPECT_EQ(AppInfo::LocateResourceDir("CORVALLE_TEST_RESOURCES", "corvalle", "/fallback"), folder.path());
  ::unsetenv("CORVALLE_TEST_RESOURCES");
  // With the variable unset and no share folder of that name to be found, the last argument is
  // what remains.
  EXPECT_EQ(AppInfo::LocateResourceDir("CORVALLE_TEST_RESOURCES", "no-such-share", "/fallback"), "/fallback");
}

}  // namespace
