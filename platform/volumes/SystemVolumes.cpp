#include "volumes/SystemVolumes.h"

#include <cstdio>

#include "volumes/MountInfo.h"
#include "volumes/UsbBlockDevices.h"

namespace {

constexpr const char* kUdisks = "org.freedesktop.UDisks2";
constexpr const char* kDrives = "/org/freedesktop/UDisks2/drives/";

// udisks names objects after the kernel name, every byte outside [A-Za-z0-9] as "_" and two
// hexadecimal digits.
std::string ObjectPathPart(const std::string& name) {
  std::string out;
  for (const unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out.push_back(static_cast<char>(c));
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "_%02x", c);
      out += escaped;
    }
  }
  return out;
}

}  // namespace

SystemVolumes::SystemVolumes(ProcessRunner& runner, std::string mountInfoPath, UsbBlockName usbBlockName)
    : runner_(runner), mount_info_path_(std::move(mountInfoPath)), usb_block_name_(std::move(usbBlockName)) {
  if (!usb_block_name_) {
    usb_block_name_ = [blocks = UsbBlockDevices()](const std::string& source) { return blocks.Name(source); };
  }
}

std::optional<std::vector<std::string>> SystemVolumes::MountedVolumes() {
  auto entries = ReadMountInfo(mount_info_path_);
  if (!entries) return std::nullopt;
  std::vector<std::string> volumes;
  for (const MountEntry& entry : *entries) {
    if (usb_block_name_(entry.source)) volumes.push_back(entry.mountPoint);
  }
  return volumes;
}

// The drive object of a block device: its "Drive" property, answered as "(<objectpath '...'>,)".
std::optional<std::string> SystemVolumes::DriveOf(const std::string& blockName) {
  const ProcessRunner::Result answer = runner_.Run(
      {"gdbus", "call", "--system", "--dest", kUdisks, "--object-path",
       "/org/freedesktop/UDisks2/block_devices/" + ObjectPathPart(blockName), "--method",
       "org.freedesktop.DBus.Properties.Get", "org.freedesktop.UDisks2.Block", "Drive"});
  if (answer.status != 0) return std::nullopt;
  const auto start = answer.output.find(std::string("'") + kDrives);
  if (start == std::string::npos) return std::nullopt;
  const auto end = answer.output.find('\'', start + 1);
  if (end == std::string::npos) return std::nullopt;
  std::string drive = answer.output.substr(start + 1, end - start - 1);
  const auto name = drive.substr(std::string(kDrives).size());
  if (name.empty() || name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") !=
                          std::string::npos)
    return std::nullopt;
  return drive;
}

bool SystemVolumes::Eject(const std::string& mountPoint) {
  auto entries = ReadMountInfo(mount_info_path_);
  if (!entries) return false;
  std::string device;
  for (const MountEntry& entry : *entries) {
    if (entry.mountPoint == mountPoint) device = entry.source;  // the latest mount on top wins
  }
  const std::optional<std::string> blockName = usb_block_name_(device);
  if (!blockName) return false;
  if (runner_.Run({"udisksctl", "unmount", "--block-device", device, "--no-user-interaction"}).status != 0) return false;
  const std::optional<std::string> drive = DriveOf(*blockName);
  const bool ejected =
      drive && runner_
                       .Run({"gdbus", "call", "--system", "--dest", kUdisks, "--object-path", *drive, "--method",
                             "org.freedesktop.UDisks2.Drive.Eject", "{'auth.no_user_interaction': <true>}"})
                       .status == 0;
  if (!ejected) {
    std::fprintf(stderr, "volumes: %s is unmounted, but its drive %s; it stays connected as it is\n", device.c_str(),
                 drive ? "refused the eject" : "was not found");
  }
  return true;
}
