#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "Controller/Main/CustomWindowDelegate.h"
#include "Manager/MachManagerDelegate.h"
#include "dispatch/Scheduler.h"

class CameraManager;
class ConfigManager;
class CustomWindow;
class LogManager;
class MainController;
class MainQueue;
class MainScreen;
class UserDefaults;

// The main window's two shapes: the full window (resizable, its client frame remembered in
// "WindowWidth/Height/X/Y") and the compact strip near the screen's upper right (preview 128
// high beside the 40-wide board column, floating; 128 high at most, as wide as the screen at
// most, so that the window manager offers its maximise, which is zoom). It shapes the main
// controller's views and layout numbers for each; the compact flag is the controller's own
// (isSimpleMode), which the controller lays out by. The binding makes it the window's delegates
// and the relay client's delegate.
//
// The compact switch always runs 0.1 s after enterSimpleMode() (a second request queues a second,
// identical switch). A window that is not set is never moved or resized; without a screen the
// compact switch does nothing, zoom and full screen do nothing, and the full switch applies the
// saved frame without size limits. Frame keys are written only while the full window is shown.
//
// Threads: main thread, except the two relay calls, which may come from the relay connection's
// thread and move their work to the main queue (dropped once this object is gone). A requested
// output size that is not positive and even, or is above 3840 x 2160, is refused.
class WindowModeController final : public CustomWindowDelegate,
                                   public WindowDelegate,
                                   public MachManagerDelegate {
 public:
  static constexpr std::chrono::microseconds kCompactDelay{100000};
  static constexpr int kMaxOutputWidth = 3840;
  static constexpr int kMaxOutputHeight = 2160;

  struct Dependencies {
    MainController& window;
    CameraManager& camera;
    const ConfigManager& config;
    UserDefaults& defaults;
    const MainScreen& screen;
    Scheduler& scheduler;
    MainQueue& mainQueue;
    LogManager* log = nullptr;
    // The boards' part of each switch: showSimpleUI of the side board, then of the compact board.
    std::function<void(bool simple)> showBoardsSimpleUI = {};
  };

  explicit WindowModeController(Dependencies dependencies);
  ~WindowModeController() override;

  // The window the modes shape; nothing is resized or moved while none is set.
  void setWindow(CustomWindow* window) { window_ = window; }

  bool isSimpleMode() const;

  // Starts the switch to the compact window; answers false (the switch happens later).
  bool enterSimpleMode();
  void applyCompactWindow();
  void applyFullWindow();

  bool shouldMiniaturize() override;
  void zoomWindow() override;
  void toggleFullScreenWindow() override;
  void handleKeyDown(QKeyEvent* event) override;

  void windowDidResize() override;
  void windowDidMove() override;
  bool windowShouldClose() override;

  void streamStateDidChange(bool streaming) override;
  void resolutionDidChange(std::int32_t width, std::int32_t height) override;

  static bool isAcceptableOutputSize(std::int32_t width, std::int32_t height);

 private:
  bool isConnected() const;
  void applyStreamState(bool streaming);
  void applyResolution(int width, int height);
  void layout();
  void showSimpleUI(bool simple);

  Dependencies d_;
  CustomWindow* window_ = nullptr;
  std::vector<Timer> compactSwitches_;
  std::shared_ptr<WindowModeController*> self_;
};
