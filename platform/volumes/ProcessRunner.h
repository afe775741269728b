#pragma once

#include <string>
#include <vector>

// Runs a program with an argument vector (never through a shell) and waits for it.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // The exit status, or -1 when the program could not be started or did not exit normally.
  // argv[0] is looked up on PATH.
  virtual int Run(const std::vector<std::string>& argv) = 0;
};

class SpawnProcessRunner : public ProcessRunner {
 public:
  int Run(const std::vector<std::string>& argv) override;
};
