#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "volumes/VolumeService.h"

// Volumes for tests: each is a folder under a temporary root, listed in the order added. An
// eject is recorded and takes the volume off the list; its folder stays for inspection. The
// list and the eject can be made to fail. Not thread-safe.
class TemporaryVolumes : public VolumeService {
 public:
  TemporaryVolumes();
  ~TemporaryVolumes() override;  // removes the root
  TemporaryVolumes(const TemporaryVolumes&) = delete;
  TemporaryVolumes& operator=(const TemporaryVolumes&) = delete;

  // Creates (or re-lists) the folder `name`, with a marker file `markerName` holding
  // `markerText` unless the marker name is empty; answers its path.
  std::string AddVolume(const std::string& name, const std::string& markerName = {},
                        const std::string& markerText = {});
  void RemoveFromList(const std::string& path);
  bool IsListed(const std::string& path) const;
  const std::vector<std::string>& Ejected() const { return ejected_; }
  const std::filesystem::path& Root() const { return root_; }
  bool failList = false;
  bool failEject = false;

  std::optional<std::vector<std::string>> MountedVolumes() override;
  bool Eject(const std::string& mountPoint) override;

 private:
  std::filesystem::path root_;
  std::vector<std::string> listed_;
  std::vector<std::string> ejected_;
};
