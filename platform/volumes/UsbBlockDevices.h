#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Tells from sysfs whether a mount's source is a block device on a USB device: only those can be
// a device's own volume. A loop device (which any active user can set up) or a memory file
// system is never one. The sysfs root is injectable so tests can build a tree.
class UsbBlockDevices {
 public:
  explicit UsbBlockDevices(std::filesystem::path sysRoot = "/sys");

  // The kernel's name of the block device at `source` ("sdb1") when it sits on a USB device;
  // nothing for anything else (not a block device, not on USB, not found).
  std::optional<std::string> Name(const std::string& source) const;
  // The same for a device number.
  std::optional<std::string> NameOnUsb(unsigned major, unsigned minor) const;

 private:
  std::filesystem::path sysRoot_;
};
