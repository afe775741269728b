#pragma once

#include <filesystem>
#include <string>

#include "hid/SimulatedAudioDevice.h"
#include "volumes/TemporaryVolumes.h"

// The simulated audio device's storage volume on temporary volumes: mounted as "AUDIO" at
// `volume` when the device asks, and the firmware counted as handed over once the volume is no
// longer listed. While `blocked`, a folder stands in the firmware file's place, which cannot be
// replaced: the copy to the volume fails. All three must outlive the device.
inline SimulatedAudioDevice::Hooks AudioVolumeHooks(TemporaryVolumes& volumes, std::string& volume,
                                                    const bool& blocked) {
  SimulatedAudioDevice::Hooks hooks;
  hooks.mountVolume = [&volumes, &volume, &blocked] {
    volume = volumes.AddVolume("AUDIO", "mtk_disk", "0123456789");
    if (blocked) std::filesystem::create_directories(volume + "/update.swu/in-the-way");
  };
  hooks.firmwareHandedOver = [&volumes, &volume] { return !volumes.IsListed(volume); };
  return hooks;
}
