#pragma once

#include <functional>
#include <memory>

#include <QPointer>

#include "Controller/Main/WindowModeController.h"

class CameraManager;
class ConfigManager;
class CustomWindow;
class LogManager;
class MainController;
class MainQueue;
class MainScreen;
class Scheduler;
class UserDefaults;

// The main window's two shapes bound to the main controller: the window modes become the
// top-level window's delegates (minimise, zoom, full screen, keys, resize, move, close) and take
// the controller's compact and full switches and the relay's stream state and size requests.
// A size request sets the controller's output size, which the navigator view draws at, and the
// camera manager's; a closed window runs the controller's shutdown.
//
// Main thread. The controller, the top-level window (may be null: no shape is applied) and every
// part outlive this object, which unbinds itself when destroyed.
class MainWindowModes {
 public:
  struct Parts {
    MainController& window;
    CustomWindow* topLevel;
    CameraManager& camera;
    const ConfigManager& config;
    UserDefaults& defaults;
    const MainScreen& screen;
    Scheduler& scheduler;
    MainQueue& mainQueue;
    LogManager* log = nullptr;
    // showSimpleUI of the side board, then of the compact board.
    std::function<void(bool simple)> showSimpleUI = {};
  };

  explicit MainWindowModes(Parts parts);
  ~MainWindowModes();
  MainWindowModes(const MainWindowModes&) = delete;
  MainWindowModes& operator=(const MainWindowModes&) = delete;

  WindowModeController& modes() { return modes_; }

 private:
  MainController& window_;
  QPointer<CustomWindow> topLevel_;
  WindowModeController modes_;
};
