#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "HIDManager.h"
#include "dispatch/ManualClock.h"
#include "hid/ManualRunLoop.h"
#include "hid/SimulatedAudioDevice.h"
#include "volumes/TemporaryVolumes.h"

// A manager wired to a simulated audio device and temporary volumes, driven in virtual time.
// The device mounts its volume "AUDIO" (marker "mtk_disk" holding its storage id) when it
// enters update mode or is asked to remount, and accepts "start_update" only when the volume
// holds the firmware and was ejected.
struct FirmwareRig {
  struct Notice {
    std::string name;
    NotificationObject object;
  };

  explicit FirmwareRig(SimulatedAudioDevice::Behaviour behaviour = {}, SimulatedAudioDevice::Identity identity = {},
                       bool plugged = true)
      : identity_(identity) {
    std::filesystem::create_directories(volumes.Root() / "source");
    firmware = (volumes.Root() / "source" / "fw.swu").string();
    std::ofstream(firmware, std::ios::binary) << firmwareBytes;
    SimulatedAudioDevice::Hooks hooks;
    hooks.mountVolume = [this] {
      if (mountsVolume) volumePath = volumes.AddVolume("AUDIO", "mtk_disk", identity_.storageId + "\n");
    };
    hooks.firmwareHandedOver = [this] {
      const bool ejected = std::find(volumes.Ejected().begin(), volumes.Ejected().end(), volumePath) !=
                           volumes.Ejected().end();
      return ejected && !volumes.IsListed(volumePath) && ReadFile(volumePath + "/update.swu") == firmwareBytes;
    };
    device = std::make_unique<SimulatedAudioDevice>(loop, identity, std::move(behaviour), std::move(hooks));
    if (plugged) device->Plug();
    HIDManager::Environment environment{loop, *device, volumes,
                                        [this](std::chrono::milliseconds span) { sleeps.push_back(span); },
                                        [this](const std::string& line) { lines.push_back(line); },
                                        [this](std::string_view name, const NotificationObject& object) {
                                          notices.push_back(Notice{std::string(name), object});
                                        }};
    manager = std::make_unique<HIDManager>(vendorId, productId, firmware, std::move(environment));
    loop.RunUntilIdle();
  }

  // The storage volume as the device mounts it, ahead of time.
  void MountVolumeNow() { volumePath = volumes.AddVolume("AUDIO", "mtk_disk", identity_.storageId + "\n"); }

  void Start() {
    manager->start();
    loop.RunUntilIdle();
  }
  void Seconds(double seconds) { loop.AdvanceBy(std::chrono::milliseconds(static_cast<long>(seconds * 1000))); }

  int Count(const std::string& name) const {
    return static_cast<int>(std::count_if(notices.begin(), notices.end(), [&](const Notice& n) { return n.name == name; }));
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> errors;
    for (const Notice& n : notices) {
      if (n.name == HIDManagerError) errors.push_back(*NotificationText(n.object, "error"));
    }
    return errors;
  }
  // The progress values with repeats folded: the states the update went through.
  std::vector<int> StatesVisited() const {
    std::vector<int> states;
    for (const Notice& n : notices) {
      if (n.name != HIDManagerUpdating) continue;
      const int value = static_cast<int>(std::get<std::int64_t>(n.object.at("progress")));
      if (states.empty() || states.back() != value) states.push_back(value);
    }
    return states;
  }
  std::vector<std::string> CommandsAfterIdentity() const {
    std::vector<std::string> commands = device->Commands();
    const auto chain_end = std::find(commands.begin(), commands.end(), "get_storage_id");
    if (chain_end == commands.end()) return commands;
    return {chain_end + 1, commands.end()};
  }
  bool Printed(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

  static std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  int vendorId = 0x2E8B;
  int productId = 0x5003;
  bool mountsVolume = true;
  std::string firmwareBytes = std::string("SWU\0firmware image", 18);
  SimulatedAudioDevice::Identity identity_;
  ManualClock clock;
  ManualRunLoop loop{clock};
  TemporaryVolumes volumes;
  std::string firmware;
  std::string volumePath;
  std::unique_ptr<SimulatedAudioDevice> device;
  std::vector<Notice> notices;
  std::vector<std::string> lines;
  std::vector<std::chrono::milliseconds> sleeps;
  std::unique_ptr<HIDManager> manager;  // last: goes first
};
