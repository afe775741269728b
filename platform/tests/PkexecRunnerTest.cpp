/*
 * Runs the privileged runner against small shell scripts that take the place of pkexec, so no
 * prompt appears and no rights are needed. Each test writes its scripts into a new temporary
 * folder, gives the runner the path of the script, sets tool and arguments, launches, and then
 * reads the output or the exit status. Pkexec's own refusals come back from the launch, the tool's
 * result from its exit status.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "auth/PkexecRunner.h"

namespace {

// A stand-in for pkexec: a shell script placed where the runner looks for pkexec.
class PkexecRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array and not
    // a string literal.
    char pattern[] = "/tmp/corvalle-pkexec-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path Write(const std::string& name, const std::string& body) {
    const std::filesystem::path path = folder_ / name;
    // The temporary stream is closed at the end of this statement, so the script is fully written
    // before it is made executable and run.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0755);
    return path;
  }

  std::filesystem::path folder_;
};

struct ExitCase {
  const char* name;
  const char* pkexec_body;
  int launch_status;
  int exit_status;  // checked when launched
};

TEST_F(PkexecRunnerTest, MapsPkexecAnswersToLaunchStatus) {
  // Exit codes 126 and 127 are pkexec's own answers and become launch results. The line exec "$@"
  // replaces the script with the tool, whose status passes through. A script killed by SIGTERM,
  // signal 15, is reported as 143, as a shell would.
  const ExitCase cases[] = {
      {"dismissed prompt", "exit 126\n", PrivilegedRunner::kUserCanceled, 0},
      {"not authorised", "exit 127\n", PrivilegedRunner::kNotAuthorized, 0},
      {"tool succeeds", "exec \"$@\"\n", 0, 0},
      {"tool fails", "exit 3\n", 0, 3},
      {"tool killed", "kill -TERM $$\n", 0, 128 + 15},
  };
  const std::filesystem::path tool = Write("tool.sh", "echo ran\n");
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.name);
    PkexecRunner runner(Write("pkexec", c.pkexec_body).string());
    runner.SetLaunchPath("/bin/sh");
    runner.SetArguments({tool.string()});
    ASSERT_EQ(runner.Launch(), c.launch_status);
    if (c.launch_status != 0) continue;
    runner.WaitUntilExit();
    EXPECT_EQ(runner.ExitStatus(), c.exit_status);
  }
}

TEST_F(PkexecRunnerTest, MissingPkexecOrRelativeToolIsNotAuthorized) {
  PkexecRunner missing((folder_ / "no-pkexec").string());
  missing.SetLaunchPath("/bin/sh");
  EXPECT_EQ(missing.Launch(), PrivilegedRunner::kNotAuthorized);

  // The script here works, so the relative tool path is what makes the launch fail.
  PkexecRunner relative(Write("pkexec", "exec \"$@\"\n").string());
  relative.SetLaunchPath("sh");
  EXPECT_EQ(relative.Launch(), PrivilegedRunner::kNotAuthorized);
}

// Arguments reach the tool one by one, blanks and shell characters untouched, in the working
// folder that was set.
TEST_F(PkexecRunnerTest, PassesArgumentsUnsplitAndRunsInTheFolder) {
  const std::filesystem::path pkexec = Write("pkexec", "exec \"$@\"\n");
  const std::filesystem::path tool = Write("my tool.sh", "for a in \"$@\"; do echo \"[$a]\"; done; pwd\n");
  std::filesystem::create_directory(folder_ / "work dir");
  PkexecRunner runner(pkexec.string());
  runner.SetLaunchPath("/bin/sh");
  // Had a shell expanded these, "a b" would arrive as two arguments and "$(id)" as the output of
  // id. The tool prints each argument in brackets to show the borders.
  runner.SetArguments({tool.string(), "a b", "$(id)"});
  runner.SetCurrentDirectoryPath((folder_ / "work dir").string());
  EXPECT_EQ(runner.CommandLine(), (std::vector<std::string>{pkexec.string(), "/bin/sh", tool.string(), "a b", "$(id)"}));
  ASSERT_EQ(runner.Launch(), 0);
  EXPECT_EQ(runner.ReadOutputToEnd(), "[a b]\n[$(id)]\n" + (folder_ / "work dir").string() + "\n");
  EXPECT_EQ(runner.ExitStatus(), 0);
}

// Output far larger than a pipe holds neither stalls the tool nor grows without bound.
TEST_F(PkexecRunnerTest, LargeOutputIsReadWhileTheToolRuns) {
  PkexecRunner runner(Write("pkexec", "exec \"$@\"\n").string());
  runner.SetLaunchPath("/bin/sh");
  runner.SetArguments({Write("loud.sh", "head -c 3000000 /dev/zero; exit 4\n").string()});
  ASSERT_EQ(runner.Launch(), 0);
  // The tool writes 3,000,000 bytes but 1,048,576 are kept. The script reaches its exit 4 only
  // after head has ended, so the output must not be left blocking the pipe.
  EXPECT_EQ(runner.ReadOutputToEnd().size(), std::size_t{1} << 20);
  EXPECT_EQ(runner.ExitStatus(), 4);
}

}  // namespace
