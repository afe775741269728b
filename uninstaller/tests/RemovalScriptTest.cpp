#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <fstream>
#include <set>
#include <sstream>

#include "UninstallScriptRunner.h"
#include "auth/ChildProcess.h"
#include "auth/PkexecRunner.h"
#include "auth/PosixFileStatusReader.h"

namespace fs = std::filesystem;

namespace {

// A fresh install of this build into a temporary folder. DESTDIR keeps even an install rule
// with an absolute destination inside the folder, where the final check finds it.
class RemovalScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Under the build folder, whose folders are as trusted as the build's owner.
    std::string pattern = PROJECT_BINARY_DIR_PATH "/uninstaller/tests/removal-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    top_ = pattern;
    root_ = top_ / "root";
    prefix_ = top_ / "prefix";
    staged_ = fs::path(root_.string() + prefix_.string());
    home_ = top_ / "home";
    const ChildProcessResult install =
        RunChildProcess({{CMAKE_COMMAND_PATH, "--install", PROJECT_BINARY_DIR_PATH, "--prefix", prefix_.string()},
                         {},
                         {"DESTDIR=" + root_.string()}});
    ASSERT_TRUE(install.started);
    ASSERT_EQ(install.exit_status, 0) << install.output;
  }
  void TearDown() override { fs::remove_all(top_); }

  fs::path In(const fs::path& dir, const fs::path& rest) const { return staged_ / dir / rest; }

  static void Write(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x\n";
  }

  // What is there besides the install: the user's own settings and logs, and the link that
  // "systemctl --global enable" makes for the relay's socket; and files of other programs that
  // must stay, some with names the suite's own begin with.
  void AddWhatTheUserAdds(bool enabled = true) {
    for (const fs::path& path : {home_ / ".config/Corvalle/defaults.json", home_ / ".config/Corvalle/json/Presets.json",
                                 home_ / ".local/state/Corvalle/log/2026_12_31.log"}) {
      Write(path);
    }
    auto link = [](const fs::path& target, const fs::path& path) {
      fs::create_directories(path.parent_path());
      if (!fs::exists(fs::symlink_status(path))) fs::create_symlink(target, path);
    };
    if (enabled) {
      link(In("lib/systemd/user", "tarrowin-assistant.socket"),
           In(INSTALL_SYSCONFDIR, "systemd/user/sockets.target.wants/tarrowin-assistant.socket"));
    }
    for (const fs::path& path : Foreign()) {
      if (!fs::exists(fs::symlink_status(path))) Write(path);
    }
    link(In("lib/systemd/user", "corvalle-other.service"), ForeignLink());
  }

  std::set<fs::path> Foreign() const {
    return {In(INSTALL_BINDIR, "other-tool"), In(INSTALL_BINDIR, "corvalle-helper"), In(INSTALL_LIBDIR, "libother.so"),
            In(INSTALL_LIBDIR, "libketrel.so.backup"), In(INSTALL_LIBDIR, "libdrovane.so.0.0.9"),
            In(INSTALL_DATADIR, "corvallex/keep.txt"), In(INSTALL_DATADIR, "corvalle/added-by-hand.txt"),
            In(INSTALL_DATADIR, "applications/other.desktop"), In(INSTALL_DATADIR, "applications/corvalle-extra.desktop"),
            In(INSTALL_DATADIR, "icons/hicolor/256x256/apps/corvalle-other.png"), In("lib/systemd/user", "other.service"),
            In("lib/systemd/user", "corvalle-other.service"), In("lib/systemd/user", "tarrowin-assistant-old.service"),
            In("lib/udev/rules.d", "60-other.rules"), In(INSTALL_SYSCONFDIR, "xdg/Studio/other.json"),
            home_ / ".config/other/keep.json"};
  }
  fs::path ForeignLink() const { return In(INSTALL_SYSCONFDIR, "systemd/user/default.target.wants/corvalle-other.service"); }

  ChildProcessResult RunScript(const fs::path& script) const {
    return RunChildProcess({{"/bin/sh", script.string()},
                            {},
                            {"HOME=" + home_.string(), "PKEXEC_UID=", "XDG_CONFIG_HOME=", "XDG_STATE_HOME=",
                             "XDG_CACHE_HOME=", "XDG_DATA_HOME="}});
  }

  // Every file or link left under a folder (the temporary folder unless told).
  std::set<fs::path> FilesLeft(const fs::path& folder = {}) const {
    std::set<fs::path> left;
    for (const auto& entry : fs::recursive_directory_iterator(folder.empty() ? top_ : folder)) {
      if (!entry.is_directory() || entry.is_symlink()) left.insert(entry.path());
    }
    return left;
  }

  fs::path top_, root_, prefix_, staged_, home_;
};

TEST_F(RemovalScriptTest, InstallPutsTheBuiltDeliverablesInTheLayout) {
  for (const fs::path& path : {In(INSTALL_BINDIR, "corvalle-uninstaller"), In(INSTALL_LIBDIR, "libketrel.so"),
                               In(INSTALL_LIBDIR, "libdrovane.so"), In(INSTALL_DATADIR, "corvalle/drovane"),
                               In(INSTALL_DATADIR, "corvalle/models"),
                               In(INSTALL_DATADIR, "corvalle-uninstaller/script.sh"),
                               In(INSTALL_DATADIR, "corvalle-uninstaller/script_all.sh"),
                               In(INSTALL_DATADIR, "applications/corvalle-uninstaller.desktop")}) {
    EXPECT_TRUE(fs::exists(path)) << path;
  }
  const auto perms = fs::status(In(INSTALL_DATADIR, "corvalle-uninstaller/script.sh")).permissions();
  EXPECT_EQ(perms & (fs::perms::group_write | fs::perms::others_write), fs::perms::none);

  // The list of what was installed names every file by its place below the prefix.
  std::ifstream manifest(In(INSTALL_DATADIR, "corvalle-uninstaller/installed-files"));
  std::set<std::string> lines;
  for (std::string line; std::getline(manifest, line);) lines.insert(line);
  const std::string own = std::string(INSTALL_DATADIR) + "/corvalle-uninstaller";
  for (const std::string& expected : {"own " + own, "file " + own + "/script.sh", "file " + own + "/installed-files",
                                      "file " + std::string(INSTALL_LIBDIR) + "/libketrel.so",
                                      "file " + std::string(INSTALL_SYSCONFDIR) + "/xdg/Corvalle/config/Custom config.json",
                                      "folder " + std::string(INSTALL_SYSCONFDIR) + "/xdg/Corvalle/localizable"}) {
    EXPECT_EQ(lines.count(expected), 1u) << expected;
  }
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find(prefix_.string()), std::string::npos) << "not relative: " << line;
  }
}

struct ScriptCase {
  const char* script;
  bool removes_user_data;
};

// Each script leaves nothing of the suite in the install, only what belongs to other programs;
// only script_all.sh takes the user's settings and logs.
TEST_F(RemovalScriptTest, LeavesNothingOfTheSuiteBehind) {
  AddWhatTheUserAdds();
  const fs::path saved = top_ / "saved";
  fs::copy(In(INSTALL_DATADIR, "corvalle-uninstaller"), saved);

  for (const ScriptCase c : {ScriptCase{"script.sh", false}, ScriptCase{"script_all.sh", true}}) {
    SCOPED_TRACE(c.script);
    const fs::path own = In(INSTALL_DATADIR, "corvalle-uninstaller");
    if (!fs::exists(own)) fs::copy(saved, own);
    if (c.removes_user_data) AddWhatTheUserAdds(false);  // the unit went with the first run
    const ChildProcessResult run = RunScript(own / c.script);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exit_status, 0) << run.output;

    std::set<fs::path> expected = Foreign();
    expected.insert(ForeignLink());
    for (const auto& entry : fs::directory_iterator(saved)) expected.insert(entry.path());
    if (!c.removes_user_data) {
      expected.insert(home_ / ".config/Corvalle/defaults.json");
      expected.insert(home_ / ".config/Corvalle/json/Presets.json");
      expected.insert(home_ / ".local/state/Corvalle/log/2026_12_31.log");
    }
    EXPECT_EQ(FilesLeft(), expected) << run.output;
    EXPECT_FALSE(fs::exists(In(INSTALL_LIBEXECDIR, "corvalle"))) << "emptied, the folder goes";
    EXPECT_FALSE(fs::exists(In(INSTALL_SYSCONFDIR, "xdg/Corvalle")));
    EXPECT_TRUE(fs::exists(In(INSTALL_DATADIR, "corvalle"))) << "it holds a file the install did not put there";
    EXPECT_TRUE(fs::exists(In(INSTALL_SYSCONFDIR, "xdg/Studio")));
    EXPECT_EQ(fs::exists(home_ / ".config/Corvalle"), !c.removes_user_data);
  }
}

// Run again on what is already gone, the script removes nothing and still succeeds.
TEST_F(RemovalScriptTest, SkipsWhatIsNotThere) {
  const fs::path own = In(INSTALL_DATADIR, "corvalle-uninstaller");
  const fs::path saved = top_ / "saved";
  fs::copy(own, saved);
  ASSERT_EQ(RunScript(own / "script_all.sh").exit_status, 0);
  fs::copy(saved, own);
  const ChildProcessResult again = RunScript(own / "script_all.sh");
  EXPECT_EQ(again.exit_status, 0) << again.output;
  std::string expected;
  for (const char* name : {"installed-files", "script.sh", "script_all.sh"}) expected += "removed " + (own / name).string() + "\n";
  expected += "removed " + own.string() + "\nCorvalle removed from " + staged_.string() + "\n";
  EXPECT_EQ(again.output, expected);
}

// Away from its install folder the script cannot tell the prefix, and removes nothing.
TEST_F(RemovalScriptTest, RefusesToGuessThePrefix) {
  const fs::path elsewhere = top_ / "elsewhere";
  fs::create_directories(elsewhere);
  fs::copy(In(INSTALL_DATADIR, "corvalle-uninstaller/script.sh"), elsewhere / "script.sh");
  const std::set<fs::path> before = FilesLeft();
  const ChildProcessResult run = RunScript(elsewhere / "script.sh");
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_NE(run.output.find("cannot tell the install prefix"), std::string::npos) << run.output;
  EXPECT_EQ(FilesLeft(), before);
}

// Another prefix beside the first, whose share (then lib) folder is a link into the first one:
// the script never follows it, and nothing of the first prefix changes.
TEST_F(RemovalScriptTest, FoldersLinkedIntoAnotherPrefixAreNotFollowed) {
  for (const char* linked : {INSTALL_DATADIR, INSTALL_LIBDIR}) {
    SCOPED_TRACE(linked);
    const fs::path second = top_ / "second";
    fs::remove_all(second);
    const ChildProcessResult install =
        RunChildProcess({{CMAKE_COMMAND_PATH, "--install", PROJECT_BINARY_DIR_PATH, "--prefix", second.string()}, {}, {}});
    ASSERT_EQ(install.exit_status, 0) << install.output;
    const fs::path script = second / INSTALL_DATADIR / "corvalle-uninstaller" / "script.sh";
    // Through a linked share the script reached is the first prefix's own copy.
    fs::remove_all(second / linked);
    fs::create_symlink(staged_ / linked, second / linked);
    const std::set<fs::path> first = FilesLeft(staged_);
    const ChildProcessResult run = RunScript(script);
    EXPECT_EQ(FilesLeft(staged_), first) << run.output;
    if (std::string(linked) == INSTALL_DATADIR) {
      EXPECT_EQ(run.exit_status, 2) << run.output;
      EXPECT_NE(run.output.find("reached through a link"), std::string::npos) << run.output;
      EXPECT_TRUE(fs::exists(second / INSTALL_BINDIR / "corvalle-uninstaller")) << "nothing removed";
    } else {
      EXPECT_EQ(run.exit_status, 1) << run.output;
      EXPECT_NE(run.output.find("left " + (second / INSTALL_LIBDIR / "libketrel.so").string() + ": a link leads it out"),
                std::string::npos)
          << run.output;
      EXPECT_FALSE(fs::exists(second / INSTALL_BINDIR / "corvalle-uninstaller")) << "the rest goes";
      EXPECT_FALSE(fs::exists(second / INSTALL_DATADIR / "corvalle"));
    }
  }
}

// Runners of pkexec found at a given path.
class PkexecAt : public PrivilegedRunnerFactory {
 public:
  explicit PkexecAt(fs::path pkexec) : pkexec_(std::move(pkexec)) {}
  std::unique_ptr<PrivilegedRunner> Create() override { return std::make_unique<PkexecRunner>(pkexec_.string()); }

 private:
  fs::path pkexec_;
};

// The uninstaller's own road on real files: the trust check on the installed script, pkexec's
// argument vector (through a stand-in that runs what it is given, as pkexec does once the user
// agrees) and the script removing the install.
TEST_F(RemovalScriptTest, TheUninstallerRemovesARealInstallThroughItsRunner) {
  const fs::path resources = In(INSTALL_DATADIR, "corvalle-uninstaller");
  PosixFileStatusReader files;
  if (::geteuid() != 0) GTEST_SKIP() << "the trust check needs the build folder to be root-owned";
  const fs::path pkexec = top_ / "pkexec";
  std::ofstream(pkexec) << "#!/bin/sh\nexec \"$@\"\n";
  ::chmod(pkexec.c_str(), 0755);
  PkexecAt runners(pkexec);
  std::ostringstream out;
  Corvalle_Uninstaller::UninstallScriptRunner uninstaller(runners, files, resources, out);

  const Corvalle_Uninstaller::UninstallResult result = uninstaller.runUninstallScript(false);
  if (result.outcome == Corvalle_Uninstaller::UninstallResult::Outcome::kRefused) {
    GTEST_SKIP() << "the build folder is not trusted here: " << result.message;
  }
  EXPECT_TRUE(result.succeeded()) << result.message << "\n" << out.str();
  EXPECT_NE(out.str().find("outputString: Exit status: 0"), std::string::npos) << out.str();
  EXPECT_EQ(FilesLeft(), std::set<fs::path>{pkexec});

  // Made writable by others, the next script is refused before anything is asked.
  fs::create_directories(resources);
  std::ofstream(resources / "script.sh") << "exit 0\n";
  ::chmod((resources / "script.sh").c_str(), 0666);
  const Corvalle_Uninstaller::UninstallResult refused = uninstaller.runUninstallScript(false);
  EXPECT_EQ(refused.outcome, Corvalle_Uninstaller::UninstallResult::Outcome::kRefused);
  EXPECT_NE(refused.message.find("can be changed by users other than root"), std::string::npos) << refused.message;
}

}  // namespace
