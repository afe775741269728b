#pragma once

namespace Corvalle_Uninstaller {

// The program's start and end hooks; the uninstaller has nothing to do in either.
class AppDelegate {
 public:
  void applicationDidFinishLaunching() {}
  void applicationWillTerminate() {}
};

}  // namespace Corvalle_Uninstaller
