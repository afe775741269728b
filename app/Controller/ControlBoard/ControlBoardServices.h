#pragma once

class CameraManager;
class ConfigManager;
class ControlBoardViewModel;
class LanguageManager;
class LogManager;
class MetalManager;
class Scheduler;
class UserDefaults;

// The neighbours of the control boards, all outliving them. `scheduler` runs its work on the
// main thread (the program passes AppEnvironment::mainScheduler(), tests a ManualScheduler).
struct ControlBoardServices {
  ConfigManager& config;
  const LanguageManager& languages;
  LogManager& log;
  UserDefaults& defaults;
  Scheduler& scheduler;
  ControlBoardViewModel& viewModel;
  MetalManager& metal;
  CameraManager& camera;  // its modes, switches, image controls and command queue
};
