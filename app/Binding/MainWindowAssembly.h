#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "APIService/CompanyModel.h"

class AppDelegate;
struct AppServices;
class CameraManager;
class CustomWindow;
class Clock;
class ConfigManager;
class ControlBoardViewModel;
class Desktop;
class LanguageManager;
class LogManager;
class MachManager;
class MainQueue;
class MainScreen;
class QWidget;
class Scheduler;
class USBManager;
class UserDefaults;

// The program's main window: `MainController` over the real camera manager, vision service,
// overlay view and relay client, with the menu's closures given to the delegate, both control
// boards over the camera manager and the board view model the window follows too, and its two
// shapes (window modes) bound to the top-level window and the relay's requests, and the update
// notice, which puts the window back into its full shape when it shows. The header
// keeps the rendering and window types out, so it can sit beside the camera manager's types in
// main.cpp.
//
// Main thread only. Every part given outlives the assembly.
class MainWindowAssembly {
 public:
  struct Parts {
    CameraManager& camera;
    USBManager& usb;
    MachManager& relay;
    AppDelegate& delegate;
    const Clock& clock;
    Desktop& desktop;
    ConfigManager& config;
    const LanguageManager& languages;
    LogManager& log;
    UserDefaults& defaults;
    MainQueue& mainQueue;
    Scheduler& scheduler;
    std::filesystem::path resourceDir;
    std::string appVersion;
    std::string osText;
    // What the window's quit asks of the program.
    std::function<void()> terminate;
    // The top-level window the main window's shapes apply to (null: none), and the screen they
    // place the window on.
    CustomWindow* topLevel;
    const MainScreen& screen;
    // The panel state the boards and the window share; none: the process's shared one (which
    // the settings start-up loads).
    ControlBoardViewModel* boardModel = nullptr;
    // The window's animation lengths times this (0: they end at once, for tests).
    double animationTimeScale = 1.0;
    // What the update notice asks the web service with, and the delegate's company record (its
    // download page); no services: the window shows no update notice.
    const AppServices* updateServices = nullptr;
    std::function<std::optional<CompanyModel>()> companyRecord = nullptr;
  };

  explicit MainWindowAssembly(Parts parts);
  ~MainWindowAssembly();
  MainWindowAssembly(const MainWindowAssembly&) = delete;
  MainWindowAssembly& operator=(const MainWindowAssembly&) = delete;

  // The main window's content (owned by the assembly; a parent it is put in must not delete it).
  QWidget& window();
  // Starts the switch to the compact window (the launch screen's compact start); answers false.
  bool enterSimpleMode();

  // Output pictures the window handed to the relay, those it sent, those that found it busy.
  std::uint64_t framesOffered() const;
  std::uint64_t framesSent() const;
  std::uint64_t framesBusy() const;

 private:
  struct Pieces;
  std::unique_ptr<Pieces> pieces_;
};
