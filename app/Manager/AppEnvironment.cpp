/*
 * Builds the program's platform layers and owns them for the life of the process. The first call
 * of shared() makes all but the main queue and its scheduler, which wait for their first use
 * because they depend on the Qt application object.
 */
#include "Manager/AppEnvironment.h"

#include "Manager/LogManager.h"

#include "defaults/JsonUserDefaults.h"
#include "defaults/MemoryUserDefaults.h"
#include "dispatch/QtMainQueue.h"
#include "dispatch/QueueScheduler.h"
#include "log/SyslogSink.h"
#include "paths/XdgPathResolver.h"
#include "system/LinuxSystemInfo.h"

AppEnvironment& AppEnvironment::shared() {
  static AppEnvironment environment;
  return environment;
}

AppInfo AppEnvironment::corvalleAppInfo() {
  AppInfo info;
  info.bundleName = "Corvalle";
  info.shortVersion = CORVALLE_VERSION;
  info.executableName = "corvalle";
  info.resourceDir = AppInfo::LocateResourceDir("CORVALLE_RESOURCE_DIR", "corvalle", CORVALLE_SOURCE_RESOURCES);
  return info;
}

// app_ is declared first and so initialised first; the system log sink needs its executable name,
// and the defaults path needs its bundle name.
AppEnvironment::AppEnvironment()
    : app_(corvalleAppInfo()),
      paths_(std::make_unique<XdgPathResolver>()),
      system_(std::make_unique<LinuxSystemInfo>()),
      systemLog_(std::make_unique<SyslogSink>(app_.executableName)) {
  if (ResolvedPath root = paths_->UserConfigRoot()) {
    // Damaged files and failed writes go to the log; the logger is made once the first one comes.
    userDefaults_ = std::make_unique<JsonUserDefaults>(root.path / app_.bundleName / "defaults.json",
                                                       [](std::string_view line) { LogManager::shared().error(line); });
  } else {
    userDefaults_ = std::make_unique<MemoryUserDefaults>();
  }
}

MainQueue& AppEnvironment::mainQueue() {
  // No lock guards this creation or the scheduler's, so first calls must not come from two threads
  // at once.
  if (!mainQueue_) mainQueue_ = std::make_unique<QtMainQueue>();
  return *mainQueue_;
}

Scheduler& AppEnvironment::mainScheduler() {
  // Creates the queue too when it is missing. The queue member is declared earlier and therefore
  // outlives the scheduler that refers to it.
  if (!mainScheduler_) mainScheduler_ = std::make_unique<QueueScheduler>(mainQueue());
  return *mainScheduler_;
}
