/*
 * Checks where a log line goes and in what form, reading back the day's file, standard output and
 * the system log. The first Log() call in a test brings about the start work: the header lines,
 * the removal of old entries and the choice of file name. That is why tests change app, system or
 * the folder's contents before it. The clock stands at noon on 2026_12_31 until SetNow() moves it,
 * which makes whole lines predictable.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <zip.h>

#include <set>
#include <thread>

#include "ServicesFixture.h"

namespace {

using Priority = SystemLogSink::Priority;
using testing::HasSubstr;
using testing::StartsWith;

class LogManagerTest : public ServicesFixture {};

// The file takes debug, info, warning and error; standard output takes debug and verbose; the
// system log takes info, warning and error.
TEST_F(LogManagerTest, EachLevelReachesItsOutputsWithMessagesNeverUsedAsFormats) {
  // Made of conversion specifiers, so a message passed on as a format string would come out
  // changed or fail outright.
  const std::string message = "%d %s %n 100%";
  Log().debug(message);
  Log().info(message);
  Log().warning(message);
  Log().error(message);
  Log().verbose(message);

  const std::string stamp = "2026_12_31 12:00:00 ";
  auto file = FileLines();
  // Four header lines and four messages; the verbose one is missing from the file.
  ASSERT_EQ(file.size(), 8u);
  EXPECT_EQ(file[0], stamp + "********** Log Start: 2026_12_31 12:00:00");
  EXPECT_EQ(file[1], stamp + "Linux: Linux 6.1.0");
  EXPECT_EQ(file[2], stamp + "Studio version: 1.2.3");
  EXPECT_EQ(file[3], stamp + "Current system language: en");
  EXPECT_THAT(file[4], StartsWith(stamp + "[Debug] [LogManagerTest.cpp:"));
  EXPECT_THAT(file[4], HasSubstr("], "));
  EXPECT_THAT(file[4], testing::EndsWith(": " + message));
  EXPECT_THAT(file[5], StartsWith(stamp + "[Info] [LogManagerTest.cpp:"));
  EXPECT_THAT(file[6], StartsWith(stamp + "[Warning] [LogManagerTest.cpp:"));
  EXPECT_THAT(file[7], StartsWith(stamp + "[Error] [LogManagerTest.cpp:"));

  auto console = ConsoleLines();
  ASSERT_EQ(console.size(), 2u);
  EXPECT_EQ(console[0], file[4].substr(stamp.size())) << "standard output carries no time stamp";
  EXPECT_THAT(console[1], StartsWith("[verbose] [LogManagerTest.cpp:"));
  EXPECT_THAT(console[1], testing::EndsWith(": " + message));

  auto system = systemLog.Lines();
  ASSERT_EQ(system.size(), 3u);
  EXPECT_EQ(system[0], std::make_pair(Priority::kInfo, file[5].substr(stamp.size())));
  EXPECT_EQ(system[1].first, Priority::kWarning);
  EXPECT_EQ(system[2], std::make_pair(Priority::kError, file[7].substr(stamp.size())));
}

TEST_F(LogManagerTest, StartDayNamesTheFileAfterMidnightAndOmittedHeaderValues) {
  // An empty version and a missing language each drop their header line, leaving two, so the
  // message is the third line.
  app.shortVersion.clear();
  system.SetCollationIdentifier(std::nullopt);
  Log();
  // Noon plus 13 hours is 01:00 the next day. The line's stamp follows the clock, while the file
  // keeps the name of the day it was started.
  SetNow(Noon() + std::chrono::hours(13));
  Log().info("next day");
  EXPECT_EQ(Log().logFilePath(), LogDir() / "2026_12_31.log");
  auto file = FileLines();
  ASSERT_EQ(file.size(), 3u);
  EXPECT_THAT(file[2], StartsWith("2027_01_01 01:00:00 [Info]"));
}

TEST_F(LogManagerTest, CleanupRemovesEntriesOlderThanThreeDaysWhateverTheirKind) {
  // Three days before noon on the 31st is noon on the 28th. An entry of exactly that age stays,
  // and one a second older goes.
  const auto threshold = Noon() - LogManager::kCleanupAge;
  auto age = [&](const std::filesystem::path& path, std::chrono::system_clock::time_point when) {
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::chrono::system_clock::to_time_t(when);
    // AT_SYMLINK_NOFOLLOW below sets the time of the link itself; without it the target would be
    // aged instead.
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  };
  auto atThreshold = folder.Write("state/Corvalle/log/2026_12_28.log", "x");
  auto older = folder.Write("state/Corvalle/log/2026_12_27.log", "x");
  auto oldFolder = LogDir() / "notes";
  folder.Write("state/Corvalle/log/notes/a.txt", "x");
  auto outside = folder.Write("keep/target.txt", "x");
  auto link = LogDir() / "link";
  std::filesystem::create_symlink(outside, link);
  // Times are set after all the files exist, because creating a file in a folder renews the
  // folder's own time.
  age(atThreshold, threshold);
  age(older, threshold - std::chrono::seconds(1));
  age(oldFolder, threshold - std::chrono::hours(24));
  age(link, threshold - std::chrono::hours(24));
  // The target is old as well, so its survival cannot be put down to its age.
  age(outside, threshold - std::chrono::hours(24));

  Log();
  EXPECT_TRUE(std::filesystem::exists(atThreshold));
  EXPECT_FALSE(std::filesystem::exists(older));
  EXPECT_FALSE(std::filesystem::exists(oldFolder));
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(std::filesystem::exists(outside)) << "a link is removed, never what it points to";
  EXPECT_TRUE(systemLog.Lines().empty());
}

TEST_F(LogManagerTest, DeletedFileIsCreatedAgainWithoutHeader) {
  Log().info("before");
  ASSERT_TRUE(std::filesystem::remove(Log().logFilePath()));
  Log().info("after");
  auto file = FileLines();
  ASSERT_EQ(file.size(), 1u);
  EXPECT_THAT(file[0], testing::EndsWith(": after"));
}

TEST_F(LogManagerTest, NoFolderMeansOtherOutputsOnly) {
  // Without a bundle name there is no log folder, so the path is empty and there is nothing to
  // zip.
  app.bundleName.clear();
  Log().debug("d");
  Log().error("e");
  EXPECT_TRUE(Log().logFilePath().empty());
  EXPECT_EQ(ConsoleLines().size(), 1u);
  EXPECT_EQ(systemLog.Lines().size(), 1u);
  EXPECT_EQ(Log().zipLogFiles(), std::nullopt);
}

TEST_F(LogManagerTest, LinesFromManyThreadsStayWhole) {
  constexpr int kThreads = 8, kLines = 1000;
  // Gets the start work done before the threads begin, so the first four lines are the header.
  Log();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) Log().info("thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  for (auto& thread : threads) thread.join();
  auto file = FileLines();
  ASSERT_EQ(file.size(), 4u + kThreads * kLines);
  std::set<std::string> messages;
  for (std::size_t i = 4; i < file.size(); ++i) {
    // Cuts out the part that differs from line to line. With 8 * 1000 lines in the file and as
    // many distinct texts in the set, none was lost, repeated or torn.
    auto at = file[i].rfind(": thread ");
    ASSERT_NE(at, std::string::npos) << file[i];
    ASSERT_THAT(file[i], StartsWith("2026_12_31 12:00:00 [Info] [")) << file[i];
    messages.insert(file[i].substr(at));
  }
  EXPECT_EQ(messages.size(), static_cast<std::size_t>(kThreads * kLines));
  EXPECT_EQ(systemLog.Lines().size(), static_cast<std::size_t>(kThreads * kLines));
}

TEST_F(LogManagerTest, ZipHoldsTheDaysFileOrReportsFailureInTheLog) {
  Log().info("exported");
  auto archivePath = Log().zipLogFiles();
  ASSERT_TRUE(archivePath);
  EXPECT_EQ(*archivePath, folder.path() / "state" / "Corvalle" / "corvalle.zip");
  int code = 0;
  zip_t* archive = zip_open(archivePath->c_str(), ZIP_RDONLY, &code);
  ASSERT_NE(archive, nullptr);
  // zip_name_locate returns -1 for a name that is not in the archive.
  EXPECT_GE(zip_name_locate(archive, "log/2026_12_31.log", 0), 0);
  zip_close(archive);

  std::filesystem::remove(*archivePath);
  // A folder that is not empty cannot simply be replaced by a file, which forces the export to
  // fail.
  std::filesystem::create_directories(*archivePath / "occupied");  // a folder where the archive goes
  EXPECT_EQ(Log().zipLogFiles(), std::nullopt);
  // The failure is reported in the file itself, with a stamp but no level or source position.
  EXPECT_EQ(FileLines().back(), "2026_12_31 12:00:00 Something went wrong");
}

}  // namespace
