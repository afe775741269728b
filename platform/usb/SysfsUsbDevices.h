#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One USB device as sysfs shows it (a folder of /sys/bus/usb/devices without a ':' in its name).
struct SysfsUsbDevice {
  std::string path;  // the device's folder, symbolic links resolved
  std::optional<std::uint16_t> vendorId;   // none when "idVendor" is missing or unreadable
  std::optional<std::uint16_t> productId;  // none when "idProduct" is missing or unreadable
  int busNumber = -1;                      // "busnum", -1 when unreadable
  int deviceAddress = -1;                  // "devnum", -1 when unreadable

  bool HasDescriptor() const { return vendorId.has_value() && productId.has_value(); }
};

// Reads USB devices and their video nodes from sysfs. Both roots are injectable so tests can
// build a tree in a temporary folder. Reads the file system on every call; holds no state.
class SysfsUsbDevices {
 public:
  explicit SysfsUsbDevices(std::string sysfsRoot = "/sys", std::string devRoot = "/dev");

  // Every USB device, ordered by folder name; none when the folder cannot be read.
  std::optional<std::vector<SysfsUsbDevice>> List() const;
  // The device at a sysfs folder (a /sys/bus/usb/devices entry or the resolved path); none when
  // the folder does not exist.
  std::optional<SysfsUsbDevice> At(const std::string& path) const;
  // The capture node (video4linux "index" 0) of the lowest number among the device's
  // interfaces, as a path below devRoot; none when the device has no video node.
  std::optional<std::string> VideoNodeOf(const SysfsUsbDevice& device) const;
  // The USB device a video node belongs to ("video0" or "/dev/video0").
  std::optional<SysfsUsbDevice> DeviceOfVideoNode(const std::string& node) const;

  // "2886\n" -> 0x2886; anything but one to four hexadecimal digits -> none.
  static std::optional<std::uint16_t> ParseHexId(const std::string& text);

 private:
  std::string sysfsRoot_;
  std::string devRoot_;
};
