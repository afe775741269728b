/*
 * Checks what happens around the download: building the version check's form, judging its answer,
 * unpacking the package and finding the firmware folder inside. Failure comes back as values here,
 * a failed kind with a reason or a non-empty text from unpackPackage, where the empty text means
 * success. The package tests write real archives into a temporary folder and look at the disk
 * afterwards, because a refused package must leave no target folder at all.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "APIService/VersionCheck.h"
#include "Manager/PackageUnpacker.h"
#include "UpdaterTestSupport.h"

namespace fs = std::filesystem;

TEST(UpdaterVersionCheck, FormFieldsAndPath) {
  const VersionCheckInput input{"0x0102", "0x1d6b", "Sarvik", "Linux 6.1.0", "2.0.7", "MID-1"};
  // Order is free, but a missing or additional field fails. The values of version, action and
  // length do not come from the input; the function supplies them.
  EXPECT_THAT(versionCheckFields(input),
              ::testing::UnorderedElementsAre(
                  std::pair<std::string, std::string>{"product", "0x0102"}, std::pair<std::string, std::string>{"vendor", "0x1d6b"},
                  std::pair<std::string, std::string>{"companyNo", "Sarvik"}, std::pair<std::string, std::string>{"version", "1.0.0"},
                  std::pair<std::string, std::string>{"os", "Linux 6.1.0"}, std::pair<std::string, std::string>{"action", "2"},
                  std::pair<std::string, std::string>{"length", "0"}, std::pair<std::string, std::string>{"fwVersion", "2.0.7"},
                  std::pair<std::string, std::string>{"customer", "MID-1"}));
  EXPECT_EQ(versionCheckPath(false), "/1.5/version/check");
  EXPECT_EQ(versionCheckPath(true), "/1.5/version/check_test");
}

TEST(UpdaterVersionCheck, AnswerTable) {
  using Kind = VersionCheckOutcome::Kind;
  // Base for answers that name the package by uri. "fw/v 2#.zip" becomes "fw/v%202%23.zip" under
  // it: the slash stays, while a raw # would start a fragment and cut the name short. A uri with
  // no url beside it counts as a failed check.
  const std::string storage = "https://store.example/";
  struct Case {
    const char* body;
    Kind kind;
    std::string address;
  };
  // "latest" only for a readable "no"; every other answer is a failed check.
  const Case cases[] = {
      {R"({"data":{"hasNewFwVersion":true,"fwVersionObj":{"url":"http://h.example/a b.zip"}}})", Kind::newFirmware,
       "https://h.example/a%20b.zip"},
      {R"({"data":{"hasNewFwVersion":true,"fwVersionObj":{"url":"","uri":"fw/v 2#.zip"}}})", Kind::newFirmware,
       "https://store.example/fw/v%202%23.zip"},
      {R"({"data":{"hasNewFwVersion":false,"fwVersionObj":{"url":"https://h/a.zip"}}})", Kind::latest, ""},
      {R"({"data":{"hasNewFwVersion":false}})", Kind::latest, ""},
      {R"({"data":{"hasNewFwVersion":true,"fwVersionObj":{"uri":"fw/v2.zip"}}})", Kind::failed, ""},
      {R"({"data":{"hasNewFwVersion":true,"fwVersionObj":{"url":7,"uri":"x"}}})", Kind::failed, ""},
      {R"({"data":{"hasNewFwVersion":true}})", Kind::failed, ""},
      {R"({"data":{"hasNewFwVersion":"true","fwVersionObj":{"url":"https://h/a.zip"}}})", Kind::failed, ""},
      {R"({"data":{"hasNewFwVersion":true,"fwVersionObj":[]}})", Kind::failed, ""},
      {R"({"data":{"fwVersionObj":{"url":"https://h/a.zip"}}})", Kind::failed, ""},
      {R"({"data":[1,2,3]})", Kind::failed, ""},
      {R"({"data":[]})", Kind::failed, ""},
      {R"({})", Kind::failed, ""},
      {R"({"other":1})", Kind::failed, ""},
      {R"([{"data":{}}])", Kind::failed, ""},
      {"<html>busy</html>", Kind::failed, ""},
      {"", Kind::failed, ""},
  };
  for (const Case& c : cases) {
    const VersionCheckOutcome outcome = versionOutcomeFromBody(c.body, storage);
    EXPECT_EQ(outcome.kind, c.kind) << c.body;
    EXPECT_EQ(outcome.address, c.address) << c.body;
    // A reason must be present exactly when the check failed, so both directions are tested in one
    // comparison.
    EXPECT_EQ(outcome.reason.empty(), c.kind != Kind::failed) << c.body;
  }
}

TEST(UpdaterPackage, UnpacksAWholePackageAndFindsItsFirmwareFolder) {
  TempFolder folder;
  // The name ending in a slash is a folder entry. The firmware sits one folder down and a file
  // lies beside it, so the search must look into pkg and pass over readme.txt.
  WriteZip(folder.path() / "update.zip", {{"pkg/", ""}, {"pkg/fw_file/update.img", "IMG"},
                                           {"pkg/fw_file/update.swu", "SWU"}, {"readme.txt", "hi"}});
  const fs::path target = folder.path() / "update";
  ASSERT_EQ(unpackPackage(folder.path() / "update.zip", target), "");
  EXPECT_EQ(TempFolder::Read(target / "pkg/fw_file/update.img"), "IMG");
  EXPECT_EQ(findFirmwareFolder(target), (target / "pkg" / "fw_file").string());
}

// The first case puts a good entry before the bad one: the whole package must be refused, not just
// the offending entry.
TEST(UpdaterPackage, RefusesPackagesThatWouldWriteOutsideTheFolder) {
  struct Case {
    const char* what;
    std::vector<ZipEntry> entries;
  };
  const Case cases[] = {
      {"parent step", {{"fw_file/update.img", "IMG"}, {"../x", "evil"}}},
      {"parent step inside", {{"fw_file/../../x", "evil"}}},
      {"absolute name", {{"/tmp/corvalle-updater-absolute", "evil"}}},
      {"link", {{"fw_file/link", "/etc/passwd", true}}},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    WriteZip(folder.path() / "update.zip", c.entries);
    // The additional level keeps an escape within the temporary folder, where it can be seen. Both
    // "../x" and "fw_file/../../x", taken from inner/update, would land at inner/x.
    const fs::path target = folder.path() / "inner" / "update";
    EXPECT_THAT(unpackPackage(folder.path() / "update.zip", target), ::testing::HasSubstr("refused")) << c.what;
    EXPECT_FALSE(fs::exists(target)) << c.what;
    EXPECT_FALSE(fs::exists(folder.path() / "inner" / "x")) << c.what;
    EXPECT_FALSE(fs::exists("/tmp/corvalle-updater-absolute")) << c.what;
  }
}

// An archive a server sends may unpack to far more than it weighs: each entry, the whole and the
// room left on the disk bound it, checked before anything is written and again while writing.
TEST(UpdaterPackage, RefusesPackagesBeyondTheirBoundsOrTheRoomLeft) {
  // Zero bytes compress extremely well, which gives an archive far smaller than its contents.
  const std::string mebibyte(1 << 20, '\0');
  struct Case {
    const char* what;
    std::vector<ZipEntry> entries;
    std::uint64_t freeBytes;
    // Part of the expected message, different for each bound, so a case cannot pass because
    // another bound caught it first.
    std::string reason;
  };
  const Case cases[] = {
      {"one entry beyond the entry bound", {{"fw_file/update.img", mebibyte + mebibyte}}, 1ull << 40, "entry"},
      {"entries beyond the total bound", {{"fw_file/a", mebibyte}, {"fw_file/b", mebibyte}, {"fw_file/c", mebibyte}},
       1ull << 40, "in all"},
      {"no room left on the disk", {{"fw_file/update.img", mebibyte}}, 1ull << 20, "room"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    WriteZip(folder.path() / "update.zip", c.entries);
    EXPECT_LT(fs::file_size(folder.path() / "update.zip"), 100000u) << c.what << ": the archive is small";
    UnpackLimits limits;
    // 1.5 MiB per entry and 2.5 MiB in all. One entry of 2 MiB breaks the first; three of 1 MiB
    // each pass it but add up to 3 MiB and break the second. The last case, a single 1 MiB entry,
    // passes both, so only the free space can refuse it.
    limits.entryBytes = (3u << 20) / 2;
    limits.totalBytes = (5u << 20) / 2;
    // The free space is supplied by the test, so the outcome does not depend on the real disk.
    limits.freeSpace = [&](const fs::path&) { return std::optional<std::uint64_t>(c.freeBytes); };
    const fs::path target = folder.path() / "update";
    EXPECT_THAT(unpackPackage(folder.path() / "update.zip", target, limits), ::testing::HasSubstr(c.reason)) << c.what;
    EXPECT_FALSE(fs::exists(target)) << c.what;
  }
  // Within every bound it unpacks, with the room kept free counted in.
  TempFolder folder;
  WriteZip(folder.path() / "update.zip", {{"fw_file/update.img", mebibyte}});
  UnpackLimits limits;
  // The reserve plus 2 MiB leaves enough for the 1 MiB entry. The disk case above had exactly 1
  // MiB free for 1 MiB of data and was refused, because the reserve must remain free after
  // unpacking.
  limits.freeSpace = [](const fs::path&) { return std::optional<std::uint64_t>(UnpackLimits{}.reserveBytes + (2u << 20)); };
  EXPECT_EQ(unpackPackage(folder.path() / "update.zip", folder.path() / "update", limits), "");
  EXPECT_EQ(fs::file_size(folder.path() / "update/fw_file/update.img"), 1u << 20);
}

// A server may send an error page in place of the archive; it must be recognised by content, since
// the file name still ends in .zip.
TEST(UpdaterPackage, AnErrorPageIsNoPackage) {
  TempFolder folder;
  const fs::path page = folder.Write("update.zip", "<html>404 Not Found</html>");
  EXPECT_THAT(unpackPackage(page, folder.path() / "update"), ::testing::HasSubstr("not a readable zip"));
  EXPECT_FALSE(fs::exists(folder.path() / "update"));
}

// Only the root and its direct subfolders are searched. With both a/fw_file and b/fw_file present,
// b wins although it is created first, so the result follows the names and not the order of
// creation or listing.
TEST(UpdaterPackage, FirmwareFolderDepths) {
  struct Case {
    const char* what;
    std::vector<std::string> folders;
    std::string expected;  // relative to the root, empty for none
  };
  const Case cases[] = {
      {"top level", {"fw_file"}, "fw_file"},
      {"inside a top-level folder", {"pkg/fw_file"}, "pkg/fw_file"},
      {"two folders deep is too deep", {"a/b/fw_file"}, ""},
      {"nothing", {"a/b"}, ""},
      {"the last in name order wins", {"b/fw_file", "a/fw_file"}, "b/fw_file"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    for (const auto& f : c.folders) fs::create_directories(folder.path() / f);
    // A plain file in the root must be passed over while the subfolders are searched.
    folder.Write("plain-file", "x");
    const std::string expected = c.expected.empty() ? "" : (folder.path() / c.expected).string();
    EXPECT_EQ(findFirmwareFolder(folder.path()), expected) << c.what;
  }
  // A root that does not exist gives the empty answer, not an exception.
  EXPECT_EQ(findFirmwareFolder("/nonexistent/corvalle"), "");
}
