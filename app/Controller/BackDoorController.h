#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

struct CaptureDevice;
class CameraManager;
class PlayerManager;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class SystemInfo;
class USBManager;

// The engineering panel: OS, camera firmware and application versions, the camera and engine
// frame rates (the engine's shown no higher than the camera's), the camera list following the
// current device, the choice of a video file or an image sequence in place of the camera, the
// file player window, and the log export. Main thread; its subscriptions do nothing once the
// panel is gone.
class BackDoorController : public QWidget {
 public:
  struct Dependencies {
    CameraManager& camera;
    const USBManager& usb;  // the camera-control object: the firmware version
    PlayerManager& player;
    const SystemInfo& system;
    std::string version;
    std::function<void()> showPlayerWindow;
    std::function<void()> exportLogs;
    std::ostream& out = std::cout;
  };

  // The menu index of `name`: the last device of that name, 0 when none has it.
  static int cameraIndex(const std::vector<std::string>& devices, const std::string& name);

  explicit BackDoorController(Dependencies dependencies, QWidget* parent = nullptr);

  void viewDidLoad();
  void onClickVideoModeButton();
  void onClickImageModeButton();
  void onClickOpenFile();
  void onClickExport();

  QLineEdit* macosLabel;
  QLineEdit* cameraVersionLabel;
  QLineEdit* studioVersionLabel;
  QPushButton* openFileButton;
  QLineEdit* fpsLabel;
  QLineEdit* ketrelFPSLabel;
  QComboBox* cameraMenu;
  QRadioButton* videoModeButton;
  QRadioButton* imageModeButton;
  QPushButton* exportButton;

 private:
  void showInReading(bool reading);
  void showFPS(std::int64_t fps);
  void showKetrelFPS(std::int64_t fps);
  void showDevices(const std::vector<CaptureDevice>& devices);
  void selectDevice(const std::string& name);

  Dependencies d_;
};
