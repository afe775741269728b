#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Manager/LogManager.h"
#include "appinfo/AppInfo.h"
#include "paths/PathResolver.h"

// The updater's settings: its own "Updater config.json", the camera lists of the installed
// "Custom config.json" (else the bundled copy) and the staging switch. Loaded once, in the order
// loadUpdaterConfig, loadCustomConfig, loadTarrowSetting, on the main thread before the camera
// search; read-only afterwards. Never writes a file. A failed load is logged and keeps the
// values the fields had; a key of the wrong JSON type is ignored.
class ConfigManager {
 public:
  ConfigManager(AppInfo bundle, const PathResolver& paths, const LogManager& log);

  void loadUpdaterConfig();
  void loadCustomConfig();
  void loadTarrowSetting();

  std::string companyNo = "Sarvik";
  std::string studioName = "Tarrowin Studio";
  std::string bundleName = "Tarrowin Studio";
  int vidAudio = 11915;  // 0x2E8B
  int pidAudio = 20483;  // 0x5003
  bool isStaging = false;
  std::vector<std::string> cameraNames;
  std::vector<std::string> cameraProductIds;
  std::vector<std::string> cameraVendorIds;

 private:
  AppInfo bundle_;
  const PathResolver& paths_;
  const LogManager& log_;
};
