#include "volumes/SystemVolumes.h"

#include <cstdio>

#include "volumes/MountInfo.h"

SystemVolumes::SystemVolumes(ProcessRunner& runner, std::string mountInfoPath)
    : runner_(runner), mount_info_path_(std::move(mountInfoPath)) {}

std::optional<std::vector<std::string>> SystemVolumes::MountedVolumes() {
  auto entries = ReadMountInfo(mount_info_path_);
  if (!entries) return std::nullopt;
  std::vector<std::string> volumes;
  for (const MountEntry& entry : *entries) {
    if (!IsPseudoFileSystem(entry.fileSystemType)) volumes.push_back(entry.mountPoint);
  }
  return volumes;
}

bool SystemVolumes::Eject(const std::string& mountPoint) {
  auto entries = ReadMountInfo(mount_info_path_);
  if (!entries) return false;
  std::string device;
  for (const MountEntry& entry : *entries) {
    if (entry.mountPoint == mountPoint) device = entry.source;  // the latest mount on top wins
  }
  if (device.rfind("/dev/", 0) != 0) return false;
  if (runner_.Run({"udisksctl", "unmount", "--block-device", device, "--no-user-interaction"}) != 0) return false;
  if (runner_.Run({"udisksctl", "power-off", "--block-device", device, "--no-user-interaction"}) != 0) {
    std::fprintf(stderr, "volumes: %s is unmounted but its drive stays powered\n", device.c_str());
  }
  return true;
}
