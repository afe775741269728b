#include "auth/PkexecRunner.h"

namespace {
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorized = 127;
}  // namespace

PkexecRunner::PkexecRunner(std::string pkexec_path) : pkexec_path_(std::move(pkexec_path)) {}

void PkexecRunner::SetLaunchPath(std::string path) { launch_path_ = std::move(path); }

void PkexecRunner::SetArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }

void PkexecRunner::SetCurrentDirectoryPath(std::string path) { request_.working_folder = std::move(path); }

std::vector<std::string> PkexecRunner::CommandLine() const {
  std::vector<std::string> argv{pkexec_path_, launch_path_};
  argv.insert(argv.end(), arguments_.begin(), arguments_.end());
  return argv;
}

int PkexecRunner::Launch() {
  // pkexec runs only absolute program paths.
  if (launch_path_.empty() || launch_path_.front() != '/') return kNotAuthorized;
  request_.argv = CommandLine();
  result_ = RunChildProcess(request_);
  if (!result_.started) return kNotAuthorized;
  if (result_.exit_status == kPkexecDismissed) return kUserCanceled;
  if (result_.exit_status == kPkexecNotAuthorized) return kNotAuthorized;
  return 0;
}

std::string PkexecRunner::ReadOutputToEnd() { return result_.output; }

void PkexecRunner::WaitUntilExit() {}

int PkexecRunner::ExitStatus() const { return result_.exit_status; }

std::unique_ptr<PrivilegedRunner> PkexecRunnerFactory::Create() { return std::make_unique<PkexecRunner>(); }
