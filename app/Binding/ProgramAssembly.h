#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Simulation/LaunchOptions.h"

class AppDelegate;
class CameraManager;
class Clock;
class ConfigManager;
class CustomWindow;
class LaunchWindow;
class MainQueue;
class MainWindowAssembly;
class PlayerManager;
class QWidget;
class Scheduler;
class SimulatedCameraRig;

// The program as `main` runs it: the settings loaded, the camera (simulated or the system's),
// the camera manager with its vision service, effects pass, file source, menu items and
// direction-of-arrival queue, the relay client, the application delegate with the main menu, the
// top-level window with the launch screen and then the main window, and the About window, the
// engineering panel and the file player window the menu reaches. Made after the QApplication,
// on the main thread; `start()` begins what the user sees.
//
// Failure answers: `create` answers nothing with `error` set when the simulated camera's clip
// cannot be opened. Main thread only.
class ProgramAssembly {
 public:
  struct Options {
    LaunchOptions launch;
    // The clock the session's length is measured on (the usage reports); none: the steady clock.
    const Clock* sessionClock = nullptr;
    // What the main window's close and the menu's Quit ask of the program; none: the
    // application quits (its aboutToQuit runs the delegate's quit hook).
    std::function<void()> terminate;
  };

  static std::unique_ptr<ProgramAssembly> create(Options options, std::string& error);
  ~ProgramAssembly();
  ProgramAssembly(const ProgramAssembly&) = delete;
  ProgramAssembly& operator=(const ProgramAssembly&) = delete;

  // The simulated camera plays, the launch screen loads (the camera search, the launch timer)
  // and the delegate's launch hook runs.
  void start();
  // Ends what the program started, in order: the main window, the camera, the web requests
  // (given their grace to go out). Called once after the event loop; the destructor calls it too.
  void shutdown();

  CustomWindow& window();
  LaunchWindow& launch();
  AppDelegate& delegate();
  CameraManager& camera();
  ConfigManager& config();
  PlayerManager& player();
  MainQueue& mainQueue();
  Scheduler& scheduler();
  // The simulated camera, when the program runs on it.
  SimulatedCameraRig* rig();
  // The main window once the launch screen handed over; null before.
  MainWindowAssembly* mainWindow();
  // Runs on the main queue once the main window has come.
  void onMainWindowShown(std::function<void()> handler);

  // The menu's windows once opened (null before): About, the engineering panel, the file player.
  QWidget* aboutWindow();
  QWidget* backDoorWindow();
  QWidget* playerWindow();

 private:
  struct Parts;
  explicit ProgramAssembly(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};
