#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "APIService/HttpClient.h"
#include "APIService/VersionCheck.h"
#include "Manager/ConfigManager.h"
#include "Manager/LogManager.h"
#include "Manager/PackageUnpacker.h"
#include "Manager/USBManager.h"

// Asks the update service for newer camera firmware, and fetches and unpacks a package into the
// updater's own cache folder ("update.zip" and the folder "update"). Main thread only (the
// thread of the Qt event loop); every completion comes through the main queue.
class FirmwarePackage {
 public:
  struct Dependencies {
    HttpClient* http = nullptr;
    const USBManager* usb = nullptr;
    const ConfigManager* config = nullptr;
    const LogManager* log = nullptr;
    std::string osText;        // "Linux 6.1.0"
    std::string adminBase;     // the version-check service, ending in "/"
    std::string storageBase;   // the package storage, ending in "/"
    std::filesystem::path cacheDir;  // must be absolute: without one no package step runs
    std::function<void(const std::string&)> print;  // standard output lines
    UnpackLimits unpackLimits = {};
  };
  struct Unpacked {
    bool ok = false;
    std::string folderPath;  // the package's "fw_file" folder when ok
  };

  explicit FirmwarePackage(Dependencies dependencies);

  // Does nothing at all, and never answers, while the camera's control channel is closed.
  void requestVersionCheck(std::function<void(VersionCheckOutcome)> completed);
  // Percentages of the download go to `progress`; a failure is written to the system log before
  // `completion` hears of it. Without an absolute cache folder nothing is removed, fetched or
  // unpacked: the step fails at once (the completion runs before the call returns).
  void download(const std::string& url, std::function<void(int)> progress, std::function<void(Unpacked)> completion);

  // $XDG_CACHE_HOME/corvalle-updater, else $HOME/.cache/corvalle-updater; empty without either.
  static std::filesystem::path defaultCacheDir();

 private:
  void downloadCompletion(const HttpClient::DownloadResult& result, const std::function<void(Unpacked)>& completion);
  void say(const std::string& line) const;

  Dependencies deps_;
};
