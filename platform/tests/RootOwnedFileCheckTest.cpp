#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "auth/FakeFileStatusReader.h"
#include "auth/PosixFileStatusReader.h"
#include "auth/RootOwnedFileCheck.h"

namespace {

const std::filesystem::path kScript = "/usr/share/corvalle-uninstaller/script.sh";

struct TrustCase {
  const char* name;
  void (*arrange)(FakeFileStatusReader&);
  std::filesystem::path path;
  bool trusted;
  const char* reason_part;  // expected in the refusal
};

void Root(FakeFileStatusReader& fs) { fs.AddRootOwnedFile(kScript); }

const TrustCase kCases[] = {
    {"root owned, read-only for others", Root, kScript, true, ""},
    {"relative path", Root, "script.sh", false, "not an absolute path"},
    {"missing", [](FakeFileStatusReader&) {}, kScript, false, "does not exist"},
    {"owned by a user",
     [](FakeFileStatusReader& fs) { Root(fs), fs.Add(kScript, {FileStatus::Kind::kRegular, 1000, 0644}); }, kScript,
     false, "owned by user 1000"},
    {"group writable",
     [](FakeFileStatusReader& fs) { Root(fs), fs.Add(kScript, {FileStatus::Kind::kRegular, 0, 0664}); }, kScript,
     false, "changed by users other than root"},
    {"world writable",
     [](FakeFileStatusReader& fs) { Root(fs), fs.Add(kScript, {FileStatus::Kind::kRegular, 0, 0646}); }, kScript,
     false, "changed by users other than root"},
    {"folder writable by others, even with the sticky bit",
     [](FakeFileStatusReader& fs) {
       Root(fs), fs.Add("/usr/share/corvalle-uninstaller", {FileStatus::Kind::kDirectory, 0, 01777});
     },
     kScript, false, "/usr/share/corvalle-uninstaller can be changed"},
    {"a folder higher up owned by a user",
     [](FakeFileStatusReader& fs) { Root(fs), fs.Add("/usr", {FileStatus::Kind::kDirectory, 1000, 0755}); }, kScript,
     false, "/usr is owned by user 1000"},
    {"a folder instead of a file", Root, "/usr/share", false, "not a regular file"},
    {"link to a trusted file",
     [](FakeFileStatusReader& fs) {
       Root(fs), fs.AddRootOwnedFile("/opt/link"), fs.AddLink("/opt/link", kScript);
     },
     "/opt/link", true, ""},
    {"link to a user's file",
     [](FakeFileStatusReader& fs) {
       Root(fs), fs.Add("/home/u/evil.sh", {FileStatus::Kind::kRegular, 1000, 0755});
       fs.Add("/home/u", {FileStatus::Kind::kDirectory, 1000, 0755});
       fs.AddLink("/usr/share/corvalle-uninstaller/script_all.sh", "/home/u/evil.sh");
     },
     "/usr/share/corvalle-uninstaller/script_all.sh", false, "/home/u/evil.sh is owned by user 1000"},
};

TEST(RootOwnedFileCheck, DecidesEachCase) {
  for (const TrustCase& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeFileStatusReader fs;
    c.arrange(fs);
    const TrustVerdict verdict = RootOwnedFileCheck(fs).Check(c.path);
    EXPECT_EQ(verdict.trusted, c.trusted) << verdict.reason;
    if (c.trusted) {
      EXPECT_EQ(verdict.real_path, kScript);
      EXPECT_TRUE(verdict.reason.empty());
    } else {
      EXPECT_NE(verdict.reason.find(c.reason_part), std::string::npos) << verdict.reason;
      EXPECT_TRUE(verdict.real_path.empty());
    }
  }
}

// The real reader on real files: a root-owned file under the shared temporary folder is refused
// because anyone may write that folder, and a link is reported as a link.
TEST(PosixFileStatusReader, ReadsRealEntriesAndRefusesTheTemporaryFolder) {
  char pattern[] = "/tmp/corvalle-auth-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path folder = pattern;
  const std::filesystem::path file = folder / "script.sh";
  std::ofstream(file) << "exit 0\n";
  ::chmod(file.c_str(), 0640);
  std::filesystem::create_symlink(file, folder / "link");

  PosixFileStatusReader reader;
  const auto status = reader.Status(file);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->kind, FileStatus::Kind::kRegular);
  EXPECT_EQ(status->owner, ::getuid());
  EXPECT_EQ(status->mode, 0640u);
  EXPECT_EQ(reader.Status(folder / "link")->kind, FileStatus::Kind::kSymlink);
  EXPECT_EQ(reader.RealPath(folder / "link"), std::filesystem::canonical(file));
  EXPECT_FALSE(reader.Status(folder / "missing"));
  EXPECT_FALSE(reader.RealPath(folder / "missing"));

  const TrustVerdict verdict = RootOwnedFileCheck(reader).Check(folder / "link");
  EXPECT_FALSE(verdict.trusted);
  if (::getuid() == 0) {
    EXPECT_NE(verdict.reason.find("/tmp can be changed by users other than root"), std::string::npos)
        << verdict.reason;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
