#pragma once

#include <memory>

#include "Extensions/Observable.h"

class ConfigManager;
class LogManager;
class MainQueue;

// The panel state shared between the control boards and the main window. For now: the split
// window flag and the settings print that ends the settings loading.
class ControlBoardViewModel {
 public:
  explicit ControlBoardViewModel(MainQueue& mainQueue);

  static ControlBoardViewModel& shared();

  // Sets splitWindow from defaultLargeNavigator, then logs every setting (info level) between
  // two rules of 46 "=".
  void loadConfig(const ConfigManager& config, LogManager& log);

  std::shared_ptr<Observable<bool>> splitWindow;
};
