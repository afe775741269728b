/*
 * Tests how the removal script is chosen, checked and run, over a described file system and a
 * runner factory that records calls instead of starting a process. A test describes files in
 * files_ and sets the runner's answer in runners_, then compares the result, the text printed to
 * out_ and the recorded calls. The fixture starts with both scripts present and owned by root, so
 * a refusal has to come from what a test changes.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "UninstallScriptRunner.h"
#include "auth/FakeFileStatusReader.h"
#include "auth/RecordingRunner.h"

using Corvalle_Uninstaller::UninstallResult;
using Corvalle_Uninstaller::UninstallScriptRunner;
using Outcome = UninstallResult::Outcome;

namespace {

const std::filesystem::path kFolder = "/usr/share/corvalle-uninstaller";

class UninstallScriptRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_.AddRootOwnedFile(kFolder / "script.sh");
    files_.AddRootOwnedFile(kFolder / "script_all.sh");
  }
  // The script runner is made anew for each call, but runners_ and out_ live as long as the test:
  // recorded runs and printed text pile up, so tests look at runs().back() for the latest.
  UninstallResult Run(bool deleteAll) {
    return UninstallScriptRunner(runners_, files_, kFolder, out_).runUninstallScript(deleteAll);
  }

  FakeFileStatusReader files_;
  RecordingRunnerFactory runners_;
  std::ostringstream out_;
};

// The checkbox picks the script; the script goes to /bin/sh as one absolute argument, from its
// own folder, through the runner's operations in their order.
TEST_F(UninstallScriptRunnerTest, RunsTheChosenScriptByAbsolutePath) {
  for (bool deleteAll : {false, true}) {
    SCOPED_TRACE(deleteAll);
    EXPECT_TRUE(Run(deleteAll).succeeded());
    const RecordedRun& run = runners_.runs().back();
    EXPECT_EQ(run.launch_path, "/bin/sh");
    EXPECT_EQ(run.arguments,
              std::vector<std::string>{(kFolder / (deleteAll ? "script_all.sh" : "script.sh")).string()});
    EXPECT_EQ(run.current_directory, kFolder.string());
    // Reading to the end comes before waiting: with output sent through a pipe, a child blocked on
    // a full pipe would not exit.
    EXPECT_EQ(run.calls, (std::vector<std::string>{"SetLaunchPath", "SetArguments", "SetCurrentDirectoryPath",
                                                   "Launch", "ReadOutputToEnd", "WaitUntilExit", "ExitStatus"}));
  }
}

// One runner answer and what must come of it; printed is compared whole, message_part as a piece
// of the message.
struct AnswerCase {
  const char* name;
  int launch_status;
  std::string output;
  int exit_status;
  Outcome outcome;
  std::string printed;
  const char* message_part;  // "" when no message is shown
};

TEST_F(UninstallScriptRunnerTest, AnswersEachRunnerOutcome) {
  // A launch status other than 0 settles the outcome by itself. In "script failed" the output ends
  // in a blank line, yet the message quotes the last line with text, while the printed copy keeps
  // the output whole and adds its own newline. The byte FF, not valid UTF-8, is printed as the
  // replacement character EF BF BD.
  const AnswerCase cases[] = {
      {"prompt dismissed", PrivilegedRunner::kUserCanceled, "", 0, Outcome::kCanceled, "User cancel\n", ""},
      {"not authorised", PrivilegedRunner::kNotAuthorized, "", 0, Outcome::kLaunchFailed,
       "Somethine wrong : 127\n", "status 127"},
      {"completed", 0, "removed /usr/bin/corvalle\n", 0, Outcome::kCompleted,
       "outputString: removed /usr/bin/corvalle\n\noutputString: Exit status: 0\n", ""},
      {"script failed", 0, "removed a\ncould not remove /usr/lib/libketrel.so\n\n", 1, Outcome::kScriptFailed,
       "outputString: removed a\ncould not remove /usr/lib/libketrel.so\n\n\noutputString: Exit status: 1\n",
       "(exit status 1): could not remove /usr/lib/libketrel.so"},
      {"output not UTF-8", 0, "caf\xff\n", 0, Outcome::kCompleted,
       "outputString: caf\xEF\xBF\xBD\n\noutputString: Exit status: 0\n", ""},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, because printed is compared with the whole text.
    out_.str("");
    runners_.launch_status = c.launch_status;
    runners_.output = c.output;
    runners_.exit_status = c.exit_status;
    const UninstallResult result = Run(false);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(out_.str(), c.printed);
    // Searching for an empty string succeeds in any text, so "no message" needs a check of its
    // own.
    if (*c.message_part == '\0') {
      EXPECT_TRUE(result.message.empty()) << result.message;
    } else {
      EXPECT_NE(result.message.find(c.message_part), std::string::npos) << result.message;
    }
    // A launch that did not run has no output to read.
    if (c.launch_status != 0) {
      EXPECT_EQ(runners_.runs().back().calls.back(), "Launch");
    }
  }
}

TEST_F(UninstallScriptRunnerTest, RefusesAScriptOthersCanChangeWithoutAsking) {
  // Takes the place of the root-owned entry from SetUp. Mode 0644 gives group and others no write
  // access, so the owner, 1000, is the reason for the refusal.
  files_.Add(kFolder / "script_all.sh", {FileStatus::Kind::kRegular, 1000, 0644});
  const UninstallResult refused = Run(true);
  EXPECT_EQ(refused.outcome, Outcome::kRefused);
  EXPECT_NE(refused.message.find("script_all.sh is owned by user 1000"), std::string::npos) << refused.message;
  EXPECT_NE(out_.str().find("Refused to run the removal script"), std::string::npos);
  // No run was recorded, so the refusal came before any launch could ask for a password.
  EXPECT_TRUE(runners_.runs().empty());

  // A missing script is refused the same way.
  const UninstallResult missing =
      UninstallScriptRunner(runners_, files_, "/opt/nowhere", out_).runUninstallScript(false);
  EXPECT_EQ(missing.outcome, Outcome::kRefused);
  EXPECT_NE(missing.message.find("does not exist"), std::string::npos);
  EXPECT_TRUE(runners_.runs().empty());
}

// A resource folder reached through a link runs the file the link leads to, by its real path.
TEST_F(UninstallScriptRunnerTest, RunsTheResolvedPathOfALinkedScript) {
  files_.AddLink("/opt/corvalle/script.sh", kFolder / "script.sh");
  EXPECT_TRUE(UninstallScriptRunner(runners_, files_, "/opt/corvalle", out_).runUninstallScript(false).succeeded());
  // The argument and the current directory both follow the link's target, so /opt/corvalle appears
  // in neither.
  EXPECT_EQ(runners_.runs().back().arguments, std::vector<std::string>{(kFolder / "script.sh").string()});
  EXPECT_EQ(runners_.runs().back().current_directory, kFolder.string());
}

}  // namespace
