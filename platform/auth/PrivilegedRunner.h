#pragma once

#include <memory>
#include <string>
#include <vector>

// Runs one tool with administrator rights after the system's authorization prompt. Used in this
// order: set the launch path, the arguments and the working folder; Launch; ReadOutputToEnd;
// WaitUntilExit; ExitStatus. One runner runs one tool once. Main thread only; Launch blocks until
// the prompt is answered.
class PrivilegedRunner {
 public:
  // Launch answers 0 when the tool ran; otherwise one of these (or another non-zero status).
  static constexpr int kUserCanceled = -60006;    // the user dismissed the prompt
  static constexpr int kNotAuthorized = 127;      // not authorised, or the prompt could not run

  virtual ~PrivilegedRunner() = default;

  // The tool's absolute path, handed over as one argument.
  virtual void SetLaunchPath(std::string path) = 0;
  // Each text reaches the tool as one argument; nothing is split or interpreted by a shell.
  virtual void SetArguments(std::vector<std::string> arguments) = 0;
  virtual void SetCurrentDirectoryPath(std::string path) = 0;

  virtual int Launch() = 0;
  // The tool's standard output; valid once Launch answered 0.
  virtual std::string ReadOutputToEnd() = 0;
  virtual void WaitUntilExit() = 0;
  // The tool's exit status (128 + signal number when a signal ended it).
  virtual int ExitStatus() const = 0;
};

// Makes a new runner for each run.
class PrivilegedRunnerFactory {
 public:
  virtual ~PrivilegedRunnerFactory() = default;
  virtual std::unique_ptr<PrivilegedRunner> Create() = 0;
};
