#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "auth/FileStatusReader.h"
#include "auth/PrivilegedRunner.h"

namespace Corvalle_Uninstaller {

// How a run of the removal script ended.
struct UninstallResult {
  enum class Outcome {
    kCompleted,     // the script ran and exited 0
    kCanceled,      // the user dismissed the authorization prompt
    kLaunchFailed,  // not authorised, or the runner could not start the script
    kRefused,       // the script is missing or could be changed by someone other than root
    kScriptFailed,  // the script ran and exited non-zero
  };
  Outcome outcome = Outcome::kCompleted;
  // What the welcome page shows; empty when completed or canceled.
  std::string message;

  bool succeeded() const { return outcome == Outcome::kCompleted; }
};

// Runs one of the two removal scripts of the resource folder with administrator rights:
// "/bin/sh <folder>/script_all.sh" when everything is to go (also the user's settings and logs),
// else "/bin/sh <folder>/script.sh", the script's absolute path as the one argument and the folder
// as the working folder. The script runs only when it is root-owned and writable by no one else
// (refused otherwise, and nothing is asked). Prints "User cancel", "Somethine wrong : <status>",
// "outputString: <output>" and "outputString: Exit status: <status>" to `out` as the run goes.
// Blocks until the script has ended. Main thread only.
class UninstallScriptRunner {
 public:
  static constexpr const char* kScript = "script.sh";
  static constexpr const char* kScriptAll = "script_all.sh";

  UninstallScriptRunner(PrivilegedRunnerFactory& runners, const FileStatusReader& files,
                        std::filesystem::path resource_folder, std::ostream& out);

  UninstallResult runUninstallScript(bool deleteAll);

 private:
  PrivilegedRunnerFactory& runners_;
  const FileStatusReader& files_;
  std::filesystem::path resourceFolder_;
  std::ostream& out_;
};

}  // namespace Corvalle_Uninstaller
