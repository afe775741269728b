#pragma once

#include <QRectF>
#include <memory>

#include "Extensions/Observable.h"
#include "ViewModels/EditMode.h"

class ConfigManager;
class LogManager;
class MainQueue;

// The panel state the control boards and the main window share: each side writes a value and
// the other follows it through its change closures, which run in a later turn of the main
// queue (also when a value is set to itself). Nothing here is stored; every start begins from
// the values below, and loadConfig() takes splitWindow from the settings. Main thread.
class ControlBoardViewModel {
 public:
  explicit ControlBoardViewModel(MainQueue& mainQueue);

  static ControlBoardViewModel& shared();

  // Sets splitWindow from defaultLargeNavigator, then logs every setting (info level) between
  // two rules of 46 "=".
  void loadConfig(const ConfigManager& config, LogManager& log);

  // The board's frame (zero until the board has laid itself out).
  std::shared_ptr<Observable<QRectF>> frame;
  std::shared_ptr<Observable<bool>> splitWindow;
  std::shared_ptr<Observable<bool>> mirror;
  std::shared_ptr<Observable<bool>> advancedEffect;
  std::shared_ptr<Observable<EditMode>> editMode;
};
