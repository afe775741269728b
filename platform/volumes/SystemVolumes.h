#pragma once

#include <string>

#include "volumes/ProcessRunner.h"
#include "volumes/VolumeService.h"

// The volumes of /proc/self/mountinfo (kernel and virtual file systems left out), ejected with
// "udisksctl unmount" and then "udisksctl power-off" on the volume's block device, without
// interactive authentication.
class SystemVolumes : public VolumeService {
 public:
  explicit SystemVolumes(ProcessRunner& runner, std::string mountInfoPath = "/proc/self/mountinfo");

  std::optional<std::vector<std::string>> MountedVolumes() override;
  bool Eject(const std::string& mountPoint) override;

 private:
  ProcessRunner& runner_;
  std::string mount_info_path_;
};
