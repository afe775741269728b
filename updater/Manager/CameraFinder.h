#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Manager/ConfigManager.h"
#include "Manager/LogManager.h"
#include "Manager/USBManager.h"
#include "capture/CaptureTypes.h"

// Finds the camera among the capture devices and opens its control channel. The search at start
// (forDownload) also accepts the camera in its storage mode; the reconnect after the volume was
// ejected uses the stricter test. Main thread only; the device list and the USB requests are
// synchronous.
class CameraFinder {
 public:
  using DeviceList = std::function<std::vector<CaptureDevice>()>;
  static constexpr const char* kStorageModeProductId = "0x1221";

  CameraFinder(const ConfigManager& config, USBManager& usb, const LogManager& log, DeviceList discoverCameras);

  bool checkCameraForDownload(const CaptureDevice& device) const;
  bool checkCamera(const CaptureDevice& device) const;
  std::optional<CaptureDevice> findCamera(bool forDownload) const;
  // Finds, opens and reads the camera; answers (and remembers in isUvcConnected) the outcome.
  bool connectCamera(bool forDownload);

  const std::optional<CaptureDevice>& tarrowDevice() const { return tarrowDevice_; }
  const std::vector<std::string>& tarrowDeviceNames() const { return tarrowDeviceNames_; }
  bool isUvcConnected() const { return isUvcConnected_; }

  // "0x%04x".
  static std::string hexId(std::int64_t id);

 private:
  bool nameMatches(const CaptureDevice& device) const;

  const ConfigManager& config_;
  USBManager& usb_;
  const LogManager& log_;
  DeviceList discoverCameras_;
  std::optional<CaptureDevice> tarrowDevice_;
  std::vector<std::string> tarrowDeviceNames_{"Camera"};
  bool isUvcConnected_ = false;
};
