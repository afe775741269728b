#include "UninstallScriptRunner.h"

#include <QString>
#include <sstream>
#include <vector>

#include "auth/RootOwnedFileCheck.h"

namespace Corvalle_Uninstaller {

namespace {

std::vector<std::string> SplitAtBlanks(const std::string& command) {
  std::vector<std::string> pieces;
  std::istringstream in(command);
  for (std::string piece; in >> piece;) pieces.push_back(piece);
  return pieces;
}

// The last line the script printed that is not blank, which usually names what went wrong.
std::string LastLine(const std::string& output) {
  std::istringstream in(output);
  std::string last;
  for (std::string line; std::getline(in, line);) {
    if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
  }
  return last;
}

}  // namespace

UninstallScriptRunner::UninstallScriptRunner(PrivilegedRunnerFactory& runners, const FileStatusReader& files,
                                             std::filesystem::path resource_folder, std::ostream& out)
    : runners_(runners), files_(files), resourceFolder_(std::move(resource_folder)), out_(out) {}

UninstallResult UninstallScriptRunner::runUninstallScript(bool deleteAll) {
  const std::string command = std::string("/bin/sh ") + (deleteAll ? kScriptAll : kScript);
  std::vector<std::string> pieces = SplitAtBlanks(command);
  const std::string launch_path = pieces.front();
  std::vector<std::string> arguments(pieces.begin() + 1, pieces.end());

  // The script runs as root: it is named by its absolute, resolved path, and only when no one
  // but root can change it or the folders above it.
  const TrustVerdict verdict = RootOwnedFileCheck(files_).Check(resourceFolder_ / arguments.front());
  if (!verdict.trusted) {
    out_ << "Refused to run the removal script: " << verdict.reason << std::endl;
    return {UninstallResult::Outcome::kRefused, "Nothing was removed: " + verdict.reason + "."};
  }
  arguments.front() = verdict.real_path.string();

  std::unique_ptr<PrivilegedRunner> runner = runners_.Create();
  runner->SetLaunchPath(launch_path);
  runner->SetArguments(arguments);
  runner->SetCurrentDirectoryPath(verdict.real_path.parent_path().string());
  const int status = runner->Launch();
  if (status == PrivilegedRunner::kUserCanceled) {
    out_ << "User cancel" << std::endl;
    return {UninstallResult::Outcome::kCanceled, {}};
  }
  if (status != 0) {
    out_ << "Somethine wrong : " << status << std::endl;
    return {UninstallResult::Outcome::kLaunchFailed,
            "Administrator rights were not granted (status " + std::to_string(status) + "). Nothing was removed."};
  }

  // Read first, then wait, so that a long output cannot stall the script.
  const std::string raw = runner->ReadOutputToEnd();
  runner->WaitUntilExit();
  const std::string output = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())).toStdString();
  const int exit_status = runner->ExitStatus();
  out_ << "outputString: " << output << std::endl;
  out_ << "outputString: " << "Exit status: " << exit_status << std::endl;
  if (exit_status != 0) {
    std::string message = "The removal did not finish (exit status " + std::to_string(exit_status) + ")";
    const std::string last = LastLine(output);
    message += last.empty() ? "." : ": " + last;
    return {UninstallResult::Outcome::kScriptFailed, message};
  }
  return {};
}

}  // namespace Corvalle_Uninstaller
