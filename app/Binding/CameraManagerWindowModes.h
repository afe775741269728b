#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Controller/CameraManagerInterface.h"

class CameraManager;
class MainQueue;
class USBManager;

// The camera manager as the window modes, the launch screen and the engineering panel see it.
// The frame rates and the device list are copies in the window's types, kept up to date from
// the manager's observables (one way). A resolution change hands the manager the output size
// the window asks for now (outputSize), since the manager keeps the size beside the flag.
// Main thread; the manager, the USB manager and the queue outlive the adapter.
class CameraManagerWindowModes final : public CameraManagerInterface {
 public:
  using OutputSize = std::function<std::pair<int, int>()>;

  CameraManagerWindowModes(CameraManager& camera, USBManager& usb, MainQueue& mainQueue, OutputSize outputSize);

  void connectCamera() override;
  bool isConnected() const override;
  CameraFormat cameraFormat() const override;
  bool is360Camera() const override;
  void setResolutionChange(bool changed) override;
  std::string firmwareVersion() const override;

  std::shared_ptr<Observable<bool>> inReading() override;
  std::shared_ptr<Observable<int>> FPS() override { return fps_; }
  std::shared_ptr<Observable<int>> ketrelFPS() override { return ketrelFps_; }
  std::shared_ptr<Observable<std::vector<std::string>>> cameraDevices() override { return devices_; }
  std::shared_ptr<Observable<std::string>> currentDeviceName() override;

 private:
  CameraManager& camera_;
  USBManager& usb_;
  OutputSize outputSize_;
  std::shared_ptr<Observable<int>> fps_, ketrelFps_;
  std::shared_ptr<Observable<std::vector<std::string>>> devices_;
};
