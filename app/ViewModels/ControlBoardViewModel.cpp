#include "ViewModels/ControlBoardViewModel.h"

#include <string>

#include "Manager/AppEnvironment.h"
#include "Manager/ConfigManager.h"
#include "Manager/LogManager.h"

ControlBoardViewModel::ControlBoardViewModel(MainQueue& mainQueue)
    : splitWindow(Observable<bool>::create(mainQueue, false)) {}

ControlBoardViewModel& ControlBoardViewModel::shared() {
  static ControlBoardViewModel instance(AppEnvironment::shared().mainQueue());
  return instance;
}

void ControlBoardViewModel::loadConfig(const ConfigManager& config, LogManager& log) {
  splitWindow->setValue(config.defaultLargeNavigator);
  const std::string rule(46, '=');
  log.info(rule);
  log.info("ConfigManager properties");
  for (const auto& line : config.propertyLines()) log.info(line);
  log.info(rule);
}
