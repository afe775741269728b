/*
 * Resolves a mount source to its device number with stat(), then follows that number's sysfs link
 * and climbs the device tree until a parent on the usb bus is found.
 */
#include "volumes/UsbBlockDevices.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

UsbBlockDevices::UsbBlockDevices(std::filesystem::path sysRoot) : sysRoot_(std::move(sysRoot)) {}

std::optional<std::string> UsbBlockDevices::Name(const std::string& source) const {
  struct stat info {};
  if (source.empty() || source.front() != '/' || ::stat(source.c_str(), &info) != 0 || !S_ISBLK(info.st_mode))
    return std::nullopt;
  return NameOnUsb(major(info.st_rdev), minor(info.st_rdev));
}

std::optional<std::string> UsbBlockDevices::NameOnUsb(unsigned major, unsigned minor) const {
  std::error_code error;
  // dev/block/8:17 is a symlink; its canonical target ends in the kernel's name, such as sdb1.
  const auto device =
      std::filesystem::canonical(sysRoot_ / "dev" / "block" / (std::to_string(major) + ":" + std::to_string(minor)), error);
  if (error) return std::nullopt;
  // Canonical like the device path, so the climb below can meet it and stop.
  const auto root = std::filesystem::canonical(sysRoot_, error);
  if (error) return std::nullopt;
  // Up the device's parents: one of them belongs to the usb bus.
  for (auto folder = device.parent_path(); folder != root && folder.has_relative_path(); folder = folder.parent_path()) {
    std::error_code missing;
    const auto subsystem = std::filesystem::read_symlink(folder / "subsystem", missing);
    if (!missing && subsystem.filename() == "usb") return device.filename().string();
  }
  return std::nullopt;
}
