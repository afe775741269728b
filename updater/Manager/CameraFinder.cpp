#include "Manager/CameraFinder.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <iostream>

#include "Extensions/StringExtension.h"

namespace {
constexpr const char* kForDownload = "checkCameraForDownload(_:)";
constexpr const char* kReconnect = "checkCamera(_:)";
constexpr const char* kConnect = "connectCamera(forDownload:completed:)";

bool contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}
}  // namespace

CameraFinder::CameraFinder(const ConfigManager& config, USBManager& usb, const LogManager& log,
                           DeviceList discoverCameras)
    : config_(config), usb_(usb), log_(log), discoverCameras_(std::move(discoverCameras)) {}

std::string CameraFinder::hexId(std::int64_t id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%04" PRIx64, static_cast<std::uint64_t>(id));
  return text;
}

bool CameraFinder::nameMatches(const CaptureDevice& device) const {
  return std::any_of(config_.cameraNames.begin(), config_.cameraNames.end(), [&](const std::string& name) {
    return device.localizedName.find(name) != std::string::npos;
  });
}

bool CameraFinder::checkCameraForDownload(const CaptureDevice& device) const {
  log_.debug("search camera: " + device.localizedName, kForDownload);
  const auto ids = toVnP(device.modelID);
  if (!ids) {
    log_.debug("Check camera toVnP error:" + device.localizedName, kForDownload);
  } else {
    const std::string vid = hexId(ids->vendor);
    const std::string pid = hexId(ids->product);
    bool matched = false;
    const auto& vendors = config_.cameraVendorIds;
    const auto& products = config_.cameraProductIds;
    for (std::size_t i = 0; i < vendors.size(); ++i) {
      if (vendors[i] != vid) continue;
      if (pid == kStorageModeProductId) {
        std::cout << "Storage mode" << std::endl;
        matched = true;
      } else if (i < products.size() && products[i] == pid) {
        std::cout << "Verify the camera is successful =======\n"
                  << "pid:" << pid << "\nvid:" << vendors[i] << "\n"
                  << "=======================================" << std::endl;
        matched = true;
      }
    }
    if (matched) return true;
  }
  return nameMatches(device);
}

bool CameraFinder::checkCamera(const CaptureDevice& device) const {
  log_.debug("search camera: " + device.localizedName, kReconnect);
  if (nameMatches(device)) return true;
  const auto ids = toVnP(device.modelID);
  if (!ids) {
    log_.debug("Check camera toVnP error:" + device.localizedName, kReconnect);
    return false;
  }
  return contains(config_.cameraProductIds, hexId(ids->product)) &&
         contains(config_.cameraVendorIds, hexId(ids->vendor));
}

std::optional<CaptureDevice> CameraFinder::findCamera(bool forDownload) const {
  for (const CaptureDevice& device : discoverCameras_()) {
    if (forDownload ? checkCameraForDownload(device) : checkCamera(device)) return device;
  }
  return std::nullopt;
}

bool CameraFinder::connectCamera(bool forDownload) {
  isUvcConnected_ = false;
  bool outcome = false;
  tarrowDevice_ = findCamera(forDownload);
  if (!tarrowDevice_) {
    log_.debug("Connect camera error: No device found ", kConnect);
  } else if (const auto ids = toVnP(tarrowDevice_->modelID);
             !ids || ids->vendor < 0 || ids->vendor > 0xFFFF || ids->product < 0 || ids->product > 0xFFFF) {
    log_.debug("Get device vendorID, productID error:The model id \"" + tarrowDevice_->modelID +
                   "\" names no USB vendor and product id.",
               kConnect);
  } else {
    usb_.openUSBFromVID(static_cast<std::uint16_t>(ids->vendor), static_cast<std::uint16_t>(ids->product));
    if (!usb_.isConnect()) {
      log_.debug("Connect camera error: UVC cannot connect", kConnect);
    } else {
      usb_.getInfo();
      usb_.setDeviceName(tarrowDevice_->localizedName);
      tarrowDeviceNames_ = {tarrowDevice_->localizedName};
      log_.debug("Connect camera: " + usb_.deviceName(), kConnect);
      outcome = true;
    }
  }
  isUvcConnected_ = outcome;
  return outcome;
}
