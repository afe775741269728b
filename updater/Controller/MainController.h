#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "APIService/FirmwarePackage.h"
#include "Controller/UpdaterScreens.h"
#include "Manager/CameraFinder.h"
#include "Manager/ConfigManager.h"
#include "Manager/LogManager.h"
#include "Manager/USBManager.h"
#include "Manager/UpdateManager.h"
#include "OstrelUpdater.h"
#include "dispatch/MainQueue.h"
#include "dispatch/Scheduler.h"

// The road of a firmware update: camera search, version check, download, the audio device's
// update, then the camera's (update mode, hand-off, eject, reconnect, trigger, status polling),
// and which screen each step and each failure ends on. Every failure ends on a screen that says
// so. Main queue only: blocking camera requests go to `background`, waits to `scheduler` (whose
// work runs on the main queue), and every result comes back through `mainQueue`.
class MainController : public std::enable_shared_from_this<MainController> {
 public:
  static constexpr std::chrono::seconds kSearchWait{1};
  static constexpr std::chrono::seconds kUacCheckWait{1};
  static constexpr int kUacChecks = 5;
  static constexpr std::chrono::seconds kCompleteWait{5};
  // The camera's own update has this long to report completion or failure.
  static constexpr std::chrono::minutes kStatusLoopLimit{20};
  static constexpr const char* kNoCameraText = "Cannot find camera device.";
  static constexpr const char* kNoAudioText = "Cannot find audio device.\nPlease check the power is plugged in.";

  using AudioUpdaterFactory = std::function<std::unique_ptr<OstrelUpdater>(int vid, int pid, const std::string& path)>;

  struct Dependencies {
    std::shared_ptr<MainQueue> mainQueue;
    std::shared_ptr<MainQueue> background;
    Scheduler* scheduler = nullptr;
    const LogManager* log = nullptr;
    std::function<void(const std::string&)> print;
    const ConfigManager* config = nullptr;
    std::shared_ptr<USBManager> usb;
    CameraFinder* finder = nullptr;
    FirmwarePackage* package = nullptr;
    std::shared_ptr<UpdateManager> updateManager;
    AudioUpdaterFactory audioUpdater;
    UpdaterScreens* screens = nullptr;
  };

  static std::shared_ptr<MainController> create(Dependencies dependencies);
  ~MainController();

  // The window appeared: unless an update runs, show the search and look for the camera.
  void viewWillAppear();
  void restartCameraSearch();

  bool isStartFwUpdate() const { return isStartFwUpdate_; }
  const std::string& folderPath() const { return folderPath_; }

 private:
  explicit MainController(Dependencies dependencies) : deps_(std::move(dependencies)) {}

  void searchAfterWait();
  void startupCompletion(bool outcome);
  void showConnectError();
  void showInstallError();
  void showLatestVersion();
  void checkFwUpdateFlow();
  void download(const std::string& url);
  void downloadCompletion(const FirmwarePackage::Unpacked& unpacked);
  void startAudioPhase();
  void waitUacConnect(int check);
  void startAudioUpdate();
  void updateUvcFw();
  void modeSwitched(bool ok);
  void moveFileToCamera();
  void triggerUpdate();
  void startCheckStatusLoop();
  void checkStatusLoopHandler(std::uint8_t status, std::uint8_t progress);
  void failInstall(const std::string& systemLine);
  void debug(const std::string& message, const char* function) const;
  void say(const std::string& line) const;
  // Runs `work` on the main queue if the controller still exists.
  std::function<void()> onMain(std::function<void(MainController&)> work);
  void after(std::chrono::microseconds wait, std::function<void(MainController&)> work);

  Dependencies deps_;
  std::unique_ptr<OstrelUpdater> ostrelUpdater_;
  std::string folderPath_;
  bool isStartFwUpdate_ = false;
  bool statusLoopRunning_ = false;
  std::uint64_t statusLoopRun_ = 0;
  std::vector<Timer> timers_;
};
