#pragma once

#include <deque>
#include <string>
#include <vector>

#include "auth/PrivilegedRunner.h"

// What one run asked for and what it was answered, as a RecordingRunnerFactory keeps it.
struct RecordedRun {
  std::string launch_path;
  std::vector<std::string> arguments;
  std::string current_directory;
  std::vector<std::string> calls;  // operation names, in call order
};

// A stand-in for the privileged runner: runs nothing, records every run and answers what the
// test scripted (launch status, output, exit status), the same for every run until changed.
class RecordingRunnerFactory : public PrivilegedRunnerFactory {
 public:
  int launch_status = 0;
  std::string output;
  int exit_status = 0;

  std::unique_ptr<PrivilegedRunner> Create() override;
  const std::deque<RecordedRun>& runs() const { return runs_; }

 private:
  std::deque<RecordedRun> runs_;  // stable addresses: each runner writes into its own
};
