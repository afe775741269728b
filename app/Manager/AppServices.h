#pragma once

#include <cstdint>

#include "APIService/TarrowinAPIRouter.h"

class CameraIdentity;
class Clock;
class ConfigManager;
class Desktop;
class LanguageManager;
class LogManager;
class SystemInfo;
class TarrowinAPIManager;
class UserDefaults;
struct AppInfo;

// The neighbours of the update prompt and the application delegate, by reference: the program
// binds the shared instances, tests bind doubles over temporary folders and a local server.
struct AppServices {
  const AppInfo& app;
  const SystemInfo& system;
  UserDefaults& defaults;
  ConfigManager& config;
  const LanguageManager& languages;
  LogManager& log;
  CameraIdentity& camera;
  TarrowinAPIManager& api;
  Desktop& desktop;
  const Clock& clock;

  // A version check of this program and camera: the short version, the system text, the
  // camera's firmware version and ids, the company number of the settings.
  TarrowinAPIRouter::VersionCheck versionCheck(std::int64_t action, std::int64_t length) const;
};
