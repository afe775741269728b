#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// Runs a program with an argument vector (never through a shell) and collects its standard
// output to the end before waiting for it, so a large output cannot stall the child.
struct ChildProcessRequest {
  std::vector<std::string> argv;         // argv[0] is the program's absolute path
  std::filesystem::path working_folder;  // empty: the caller's
  // "NAME=value" entries that replace or add to the caller's variables.
  std::vector<std::string> extra_environment;
  std::size_t output_limit = 1 << 20;    // bytes kept; the rest is read and dropped
};

struct ChildProcessResult {
  bool started = false;
  int start_error = 0;  // errno of the failed start when not started
  // The exit status; 128 + the signal number when a signal ended the child.
  int exit_status = 0;
  std::string output;
};

// Blocks the calling thread until the child has ended. Standard input and standard error are
// the caller's.
ChildProcessResult RunChildProcess(const ChildProcessRequest& request);
