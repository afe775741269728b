#pragma once

#include <optional>
#include <string>
#include <vector>

// The mounted volumes and their ejection.
class VolumeService {
 public:
  virtual ~VolumeService() = default;
  // Mount points in the system's order; empty when the list cannot be obtained.
  virtual std::optional<std::vector<std::string>> MountedVolumes() = 0;
  // Unmounts the volume mounted at `mountPoint` and powers its drive off. True once the volume is
  // unmounted; a drive that refuses to power off still counts as ejected. May block.
  virtual bool Eject(const std::string& mountPoint) = 0;
};
