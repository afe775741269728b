#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "Diagnostics.h"
#include "volumes/VolumeService.h"

// The device's mass-storage volume: the mounted volume whose marker file "mtk_disk" contains
// the device's storage id, the firmware copied onto it as "update.swu", and its ejection.
// Runs on the calling thread; the search blocks it.
class MassStorage {
 public:
  using Sleep = std::function<void(std::chrono::milliseconds)>;
  MassStorage(VolumeService& volumes, Sleep sleep, PrintLine print);

  // Waits 2 seconds, then takes the first listed volume whose marker (line feeds removed)
  // contains `storageId`. An empty id matches nothing.
  bool searchMassStorage(const std::string& storageId, std::string& volumePath);
  // Replaces "update.swu" on the volume with the firmware file, flushed to the device.
  bool copyToMassStorage(const std::string& volumePath, const std::string& firmwarePath);
  // Ejects the last listed volume whose marker contains `storageId`.
  bool ejectMassStorage(const std::string& storageId);
  // Ejects the volume at `volumePath` if it is still mounted: the one the firmware was written to.
  bool ejectMassStorageAt(const std::string& volumePath);

  static constexpr const char* kMarkerName = "mtk_disk";
  static constexpr const char* kFirmwareName = "update.swu";

 private:
  std::string MarkerText(const std::string& volume) const;

  VolumeService& volumes_;
  Sleep sleep_;
  PrintLine print_;
};
