#include "MassStorage.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "HIDUpdateFlow.h"
#include "volumes/MarkerFile.h"
#include "volumes/SyncedCopy.h"

namespace {
constexpr std::size_t kMarkerCap = 4096;
}

MassStorage::MassStorage(VolumeService& volumes, Sleep sleep, PrintLine print)
    : volumes_(volumes), sleep_(std::move(sleep)), print_(std::move(print)) {}

std::string MassStorage::MarkerText(const std::string& volume) const {
  auto text = ReadMarkerFile(volume, kMarkerName, kMarkerCap);
  if (!text) return {};
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text->data());
  if (!IsValidUtf8({bytes, text->size()})) return {};
  return *text;
}

bool MassStorage::searchMassStorage(const std::string& storageId, std::string& volumePath) {
  if (sleep_) sleep_(std::chrono::seconds{2});
  auto volumes = volumes_.MountedVolumes();
  if (!volumes) return false;
  for (const std::string& volume : *volumes) {
    std::string marker = MarkerText(volume);
    marker.erase(std::remove(marker.begin(), marker.end(), '\n'), marker.end());
    print_("volume storage id:" + marker);
    print_("target storage id:" + storageId);
    if (!storageId.empty() && marker.find(storageId) != std::string::npos) {
      volumePath = volume;
      return true;
    }
  }
  return false;
}

bool MassStorage::copyToMassStorage(const std::string& volumePath, const std::string& firmwarePath) {
  const std::filesystem::path destination = std::filesystem::path(volumePath) / kFirmwareName;
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(destination, error))) {
    if (!std::filesystem::remove(destination, error) || error) return false;
  }
  return CopyFileSynced(firmwarePath, destination.string());
}

bool MassStorage::ejectMassStorage(const std::string& storageId) {
  auto volumes = volumes_.MountedVolumes();
  if (!volumes || storageId.empty()) return false;
  std::string chosen;
  for (const std::string& volume : *volumes) {
    if (MarkerText(volume).find(storageId) != std::string::npos) chosen = volume;
  }
  if (chosen.empty()) return false;
  return volumes_.Eject(chosen);
}

bool MassStorage::ejectMassStorageAt(const std::string& volumePath) {
  auto volumes = volumes_.MountedVolumes();
  if (!volumes || volumePath.empty()) return false;
  if (std::find(volumes->begin(), volumes->end(), volumePath) == volumes->end()) return false;
  return volumes_.Eject(volumePath);
}
