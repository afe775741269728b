#pragma once

#include <functional>
#include <optional>
#include <string>

#include "volumes/ProcessRunner.h"
#include "volumes/VolumeService.h"

// The volumes of /proc/self/mountinfo whose source is a block device on a USB device (others,
// tmpfs and loop devices among them, are never a device's volume). An eject unmounts the volume
// with "udisksctl unmount", then ejects the medium through udisks' Drive.Eject (with "gdbus" on
// the system bus); the drive is never powered off, so the device stays connected. Nothing asks
// for interactive authentication.
class SystemVolumes : public VolumeService {
 public:
  // The kernel name of a mount source that is a block device on USB ("sdb1"), else nothing.
  using UsbBlockName = std::function<std::optional<std::string>(const std::string& source)>;

  explicit SystemVolumes(ProcessRunner& runner, std::string mountInfoPath = "/proc/self/mountinfo",
                         UsbBlockName usbBlockName = {});

  std::optional<std::vector<std::string>> MountedVolumes() override;
  // True once the volume is unmounted: its data is then on the device. A drive that cannot be
  // found or refuses the eject stays as it is, with a line on standard error, and still counts
  // as ejected.
  bool Eject(const std::string& mountPoint) override;

 private:
  std::optional<std::string> DriveOf(const std::string& blockName);

  ProcessRunner& runner_;
  std::string mount_info_path_;
  UsbBlockName usb_block_name_;
};
