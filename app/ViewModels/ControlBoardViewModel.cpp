/*
 * Creates the shared observables on one main queue and, in loadConfig, copies the one setting the
 * panels start from before writing the configuration to the log.
 */
#include "ViewModels/ControlBoardViewModel.h"

#include <string>

#include "Manager/AppEnvironment.h"
#include "Manager/ConfigManager.h"
#include "Manager/LogManager.h"

ControlBoardViewModel::ControlBoardViewModel(MainQueue& mainQueue)
    : frame(Observable<QRectF>::create(mainQueue, QRectF())),
      splitWindow(Observable<bool>::create(mainQueue, false)),
      mirror(Observable<bool>::create(mainQueue, false)),
      advancedEffect(Observable<bool>::create(mainQueue, false)),
      editMode(Observable<EditMode>::create(mainQueue, EditMode::none)) {}

ControlBoardViewModel& ControlBoardViewModel::shared() {
  // Built on the first call and kept for the rest of the process, with the queue AppEnvironment
  // gives at that moment.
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
