/*
 * Brings stored defaults in line with the running version, then loads the settings in a fixed
 * order, since later loads use what earlier ones set. The overload without arguments passes in the
 * shared instances.
 */
#include "Manager/SetupSettings.h"

#include "Manager/AppEnvironment.h"
#include "Manager/ConfigManager.h"
#include "Manager/LogManager.h"
#include "ViewModels/ControlBoardViewModel.h"
#include "defaults/UserDefaults.h"
#include "log/SystemLogSink.h"

void setupSettings(ConfigManager& config, UserDefaults& defaults, ControlBoardViewModel& board, LogManager& log,
                   SystemLogSink& systemLog) {
  const std::string& version = config.app().shortVersion;
  auto stored = defaults.String("CurrentVersion");
  // A first start has no stored version: it is recorded and nothing is wiped.
  if (!stored) {
    defaults.SetString("CurrentVersion", version);
  } else if (*stored != version) {
    for (const auto& key : defaults.Keys()) defaults.Remove(key);
    config.removePresetFile();
    // Written after the wipe, which removes this key too; a run cut short before this line finds
    // no match and wipes or records again.
    defaults.SetString("CurrentVersion", version);
  }
  config.loadTarrowSetting();
  config.loadConfig();
  config.loadCustomConfig();
  config.loadPreset();  // after the custom configuration: it reads disableAutoFlicker
  board.loadConfig(config, log);
  systemLog.Write(SystemLogSink::Priority::kInfo, "Setup ConfigManager finished");
}

void setupSettings() {
  AppEnvironment& environment = AppEnvironment::shared();
  setupSettings(ConfigManager::shared(), environment.userDefaults(), ControlBoardViewModel::shared(),
                LogManager::shared(), environment.systemLog());
}
