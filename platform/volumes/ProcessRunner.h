#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Runs a program with an argument vector (never through a shell) and waits for it.
class ProcessRunner {
 public:
  struct Result {
    int status = -1;     // the exit status, or -1 when it could not start or did not exit normally
    std::string output;  // its standard output, up to kOutputCap bytes
  };
  // The tools run here answer in a line or two; more is read and dropped.
  static constexpr std::size_t kOutputCap = 64 * 1024;

  virtual ~ProcessRunner() = default;
  // argv[0] is looked up on PATH; standard input and error are the caller's.
  virtual Result Run(const std::vector<std::string>& argv) = 0;
};

class SpawnProcessRunner : public ProcessRunner {
 public:
  Result Run(const std::vector<std::string>& argv) override;
};
