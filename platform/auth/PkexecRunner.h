#pragma once

#include "auth/ChildProcess.h"
#include "auth/PrivilegedRunner.h"

// Administrator rights through pkexec: "pkexec <launch path> <arguments...>" as an argument
// vector. pkexec asks the session's polkit agent; its exit 126 (prompt dismissed) becomes
// kUserCanceled and its exit 127 (not authorised, or no agent) kNotAuthorized, as does a
// pkexec that cannot be started. Any other exit status is the tool's own, so a tool run this
// way must not exit 126 or 127 itself. Launch runs the tool to its end, reading its output while
// it runs; WaitUntilExit then has nothing left to wait for.
class PkexecRunner : public PrivilegedRunner {
 public:
  static constexpr const char* kPkexecPath = "/usr/bin/pkexec";

  explicit PkexecRunner(std::string pkexec_path = kPkexecPath);

  void SetLaunchPath(std::string path) override;
  void SetArguments(std::vector<std::string> arguments) override;
  void SetCurrentDirectoryPath(std::string path) override;
  int Launch() override;
  std::string ReadOutputToEnd() override;
  void WaitUntilExit() override;
  int ExitStatus() const override;

  // The argument vector Launch runs.
  std::vector<std::string> CommandLine() const;

 private:
  std::string pkexec_path_;
  ChildProcessRequest request_;
  std::string launch_path_;
  std::vector<std::string> arguments_;
  ChildProcessResult result_;
};

class PkexecRunnerFactory : public PrivilegedRunnerFactory {
 public:
  std::unique_ptr<PrivilegedRunner> Create() override;
};
