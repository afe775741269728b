#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Manager/LogManager.h"
#include "dispatch/MainQueue.h"
#include "dispatch/Scheduler.h"
#include "volumes/VolumeService.h"

// Hands the camera image to the camera through its mass-storage volume: the mounted volume whose
// "qvo_fw_update_disk" marker holds the camera's chip id (the last such volume in the list)
// gets "update.img" from the package folder and the updater's "qvo_app_update"; the package
// folder is removed afterwards; then the volume is ejected.
//
// Threads: call on the main queue. The file work runs on `background`; each closure is called
// once on the main queue (a successful copy answers 8 s after the copy, an eject 5 s after the
// eject, both timed by `scheduler`, whose work must run on the main queue). Nothing is called
// once the manager is gone.
class UpdateManager : public std::enable_shared_from_this<UpdateManager> {
 public:
  static constexpr const char* kMarkerName = "qvo_fw_update_disk";
  static constexpr std::chrono::seconds kCopySettleWait{8};
  static constexpr std::chrono::seconds kEjectSettleWait{5};

  struct Dependencies {
    std::shared_ptr<VolumeService> volumes;
    std::function<std::string()> chipId;  // the connected camera's chip id
    std::string appUpdateFile;            // the bundled "qvo_app_update"; empty when missing
    std::shared_ptr<MainQueue> mainQueue;
    std::shared_ptr<MainQueue> background;
    Scheduler* scheduler = nullptr;
    const LogManager* log = nullptr;
    std::function<void(const std::string&)> print;  // standard output lines
  };

  static std::shared_ptr<UpdateManager> create(Dependencies dependencies);

  void moveFileToCamera(const std::string& path, std::function<void(bool)> complete);
  void unmountDevice(std::function<void(bool)> completed);

 private:
  explicit UpdateManager(Dependencies dependencies) : deps_(std::move(dependencies)) {}
  std::string findVolume(bool forCopy) const;
  bool copyFiles(const std::string& path, const std::string& volume, std::string& error) const;
  void answerAfter(std::chrono::seconds wait, bool answer, std::function<void(bool)> closure);

  Dependencies deps_;
  std::vector<Timer> waits_;  // main queue only
};
