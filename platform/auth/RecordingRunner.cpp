/*
 * Plays back scripted answers while logging each call into a RecordedRun that the factory owns.
 * Create adds a fresh record and hands the new runner a reference to it, so the factory must
 * outlive its runners. The scripted values are copied at that moment, so changing them on the
 * factory affects later runners only.
 */
#include "auth/RecordingRunner.h"

namespace {

class RecordingRunner : public PrivilegedRunner {
 public:
  RecordingRunner(RecordedRun& run, int launch_status, std::string output, int exit_status)
      : run_(run), launch_status_(launch_status), output_(std::move(output)), exit_status_(exit_status) {}

  void SetLaunchPath(std::string path) override {
    run_.calls.push_back("SetLaunchPath");
    // A repeated setter overwrites the value, while calls keeps both entries.
    run_.launch_path = std::move(path);
  }
  void SetArguments(std::vector<std::string> arguments) override {
    run_.calls.push_back("SetArguments");
    run_.arguments = std::move(arguments);
  }
  void SetCurrentDirectoryPath(std::string path) override {
    run_.calls.push_back("SetCurrentDirectoryPath");
    run_.current_directory = std::move(path);
  }
  int Launch() override {
    run_.calls.push_back("Launch");
    return launch_status_;
  }
  std::string ReadOutputToEnd() override {
    run_.calls.push_back("ReadOutputToEnd");
    return output_;
  }
  void WaitUntilExit() override { run_.calls.push_back("WaitUntilExit"); }
  int ExitStatus() const override {
    // Allowed in a const method because run_ is a reference to a record outside this object.
    run_.calls.push_back("ExitStatus");
    return exit_status_;
  }

 private:
  RecordedRun& run_;
  int launch_status_;
  std::string output_;
  int exit_status_;
};

}  // namespace

std::unique_ptr<PrivilegedRunner> RecordingRunnerFactory::Create() {
  // The record must exist before the runner that refers to it; growing a deque at its end leaves
  // references to earlier records valid.
  runs_.emplace_back();
  return std::make_unique<RecordingRunner>(runs_.back(), launch_status, output, exit_status);
}
