#pragma once

#include <memory>

#include "appinfo/AppInfo.h"
#include "dispatch/MainQueue.h"
#include "dispatch/Scheduler.h"
#include "defaults/UserDefaults.h"
#include "log/SystemLogSink.h"
#include "paths/PathResolver.h"
#include "system/SystemInfo.h"

// The real platform layers of the running application, made once on first use: the program's
// name, version and resource folder, the XDG places, the kernel and locale, the system log and
// the user defaults file (<config>/Corvalle/defaults.json; kept in memory when there is no
// configuration folder). Services take these by reference, so tests hand them doubles instead.
class AppEnvironment {
 public:
  static AppEnvironment& shared();

  // "Corvalle", the project version, "corvalle", and the resource folder: $CORVALLE_RESOURCE_DIR,
  // else <prefix>/share/corvalle beside the installed program, else the source tree's Resources.
  static AppInfo corvalleAppInfo();

  const AppInfo& app() const { return app_; }
  const PathResolver& paths() const { return *paths_; }
  const SystemInfo& system() const { return *system_; }
  SystemLogSink& systemLog() const { return *systemLog_; }
  UserDefaults& userDefaults() const { return *userDefaults_; }
  // The Qt event loop's queue; first used on the main thread, after the application object.
  MainQueue& mainQueue();
  // Timers on the steady clock whose work runs on the main queue (animations of the controls).
  Scheduler& mainScheduler();

 private:
  AppEnvironment();

  AppInfo app_;
  std::unique_ptr<PathResolver> paths_;
  std::unique_ptr<SystemInfo> system_;
  std::unique_ptr<SystemLogSink> systemLog_;
  std::unique_ptr<UserDefaults> userDefaults_;
  std::unique_ptr<MainQueue> mainQueue_;
  std::unique_ptr<Scheduler> mainScheduler_;
};
