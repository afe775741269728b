#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>

#include "AudioVolumeHooks.h"
#include "OstrelUpdater.h"
#include "dispatch/ManualClock.h"
#include "dispatch/SteadyClock.h"
#include "hid/HidThread.h"
#include "hid/ManualRunLoop.h"
#include "hid/SimulatedAudioDevice.h"
#include "volumes/TemporaryVolumes.h"

namespace {

struct Calls {
  int progressView = 0;
  std::vector<int> progress;
  int privacyView = 0;
  int installationError = 0;
  int complete = 0;
};

// The public class over a simulated device, temporary volumes and a manual loop.
struct UpdaterRig {
  explicit UpdaterRig(SimulatedAudioDevice::Behaviour behaviour = {}, bool plugged = true) {
    firmware = (volumes->Root() / "fw.swu").string();
    std::ofstream(firmware) << "firmware";
    SimulatedAudioDevice::Hooks hooks = AudioVolumeHooks(*volumes, volume, blockVolume);
    device = std::make_shared<SimulatedAudioDevice>(*loop, SimulatedAudioDevice::Identity{}, behaviour, hooks);
    if (plugged) device->Plug();
    OstrelUpdaterParts parts{loop, device, volumes, nullptr, [this](const std::string& line) { lines.push_back(line); }};
    updater = std::make_unique<OstrelUpdater>(0x2E8B, 0x5003, firmware, parts);
  }
  void Register(Calls& calls) {
    updater->RegisterDeviceCB([&] { ++calls.progressView; }, [&](int value) { calls.progress.push_back(value); },
                              [&] { ++calls.privacyView; }, [&] { ++calls.installationError; },
                              [&] { ++calls.complete; });
  }
  void Run(int seconds) {
    loop->RunUntilIdle();
    loop->AdvanceBy(std::chrono::seconds{seconds});
  }

  ManualClock clock;
  std::shared_ptr<ManualRunLoop> loop = std::make_shared<ManualRunLoop>(clock);
  std::shared_ptr<TemporaryVolumes> volumes = std::make_shared<TemporaryVolumes>();
  std::shared_ptr<SimulatedAudioDevice> device;
  std::string firmware;
  std::string volume;
  bool blockVolume = false;
  std::vector<std::string> lines;
  std::unique_ptr<OstrelUpdater> updater;
};

TEST(OstrelUpdaterCallbacks, SuccessfulUpdate) {
  UpdaterRig rig;
  Calls calls;
  rig.Register(calls);
  rig.loop->RunUntilIdle();
  ASSERT_TRUE(rig.updater->isUacConnected);
  EXPECT_NE(std::find(rig.lines.begin(), rig.lines.end(), "HIDConnect:Simulated Audio:SIM0001"), rig.lines.end());
  rig.updater->FirmwareUpdate();
  rig.Run(12);
  EXPECT_EQ(calls.progressView, 1);
  EXPECT_EQ(calls.complete, 1);
  EXPECT_EQ(calls.privacyView + calls.installationError, 0);
  EXPECT_EQ(calls.progress.front(), 2);
  EXPECT_EQ(calls.progress.back(), 18);
  std::ifstream copied(rig.volume + "/update.swu");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "firmware");
}

TEST(OstrelUpdaterCallbacks, EachFailureReachesExactlyOneErrorCallback) {
  struct Case {
    const char* title;
    std::function<void(UpdaterRig&)> setup;
    int privacy;
    int installation;
  };
  const std::vector<Case> cases{
      {"save fails", [](UpdaterRig& r) { r.blockVolume = true; }, 1, 0},
      {"no firmware file", [](UpdaterRig& r) { std::filesystem::remove(r.firmware); }, 0, 1},
      {"an empty firmware file", [](UpdaterRig& r) { std::ofstream(r.firmware, std::ios::trunc).flush(); }, 0, 1},
      {"eject fails", [](UpdaterRig& r) { r.volumes->failEject = true; }, 0, 1},
      {"no device", [](UpdaterRig& r) { r.device->Unplug(); }, 0, 1},
      {"device stays away", [](UpdaterRig& r) { r.device->behaviour().returns = false; }, 0, 1},
  };
  for (const Case& c : cases) {
    UpdaterRig rig;
    Calls calls;
    rig.Register(calls);
    rig.loop->RunUntilIdle();
    c.setup(rig);
    rig.updater->FirmwareUpdate();
    rig.Run(200);
    EXPECT_EQ(calls.privacyView, c.privacy) << c.title;
    EXPECT_EQ(calls.installationError, c.installation) << c.title;
    EXPECT_EQ(calls.complete, 0) << c.title;
  }
}

TEST(OstrelUpdaterCallbacks, OnlyTheFirstRegistrationCounts) {
  UpdaterRig rig({}, false);
  Calls first, second;
  rig.Register(first);
  rig.Register(second);
  rig.updater->FirmwareUpdate();
  rig.Run(1);
  EXPECT_EQ(first.installationError, 1);
  EXPECT_EQ(second.installationError, 0);
}

TEST(OstrelUpdaterCallbacks, ConnectionBeforeRegistrationIsRemembered) {
  UpdaterRig rig;
  rig.loop->RunUntilIdle();
  EXPECT_TRUE(rig.updater->isUacConnected);
  Calls calls;
  rig.Register(calls);
  rig.device->Unplug();
  rig.loop->RunUntilIdle();
  EXPECT_TRUE(rig.updater->isUacConnected) << "never cleared";
}

TEST(OstrelUpdaterCallbacks, ChangingFilePathLaterLeavesTheInstalledFile) {
  UpdaterRig rig;
  const std::string other = (rig.volumes->Root() / "other.swu").string();
  std::ofstream(other) << "other";
  rig.updater->filePath = other;
  Calls calls;
  rig.Register(calls);
  rig.loop->RunUntilIdle();
  rig.updater->FirmwareUpdate();
  rig.Run(12);
  ASSERT_EQ(calls.complete, 1);
  std::ifstream copied(rig.volume + "/update.swu");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "firmware");
}

TEST(OstrelUpdaterLibrary, ExportsOnlyItsInterface) {
  void* library = dlopen(OSTREL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  EXPECT_NE(dlsym(library, "HIDManagerError"), nullptr);
  EXPECT_NE(dlsym(library, "_ZN13OstrelUpdater14FirmwareUpdateEv"), nullptr);
  EXPECT_EQ(dlsym(library, "_ZN10HIDManager5startEv"), nullptr) << "HIDManager::start stays inside";
  EXPECT_EQ(dlsym(library, "_ZN11SteadyClockC2Ev"), nullptr);
  dlclose(library);
}

// On the real HID thread: the start call comes from another thread, and close() joins.
TEST(OstrelUpdaterThreads, CallbacksRunOnTheHidThreadAndStopAtClose) {
  static const SteadyClock clock;
  auto loop = std::make_shared<HidThread>("test.hid", clock);
  auto volumes = std::make_shared<TemporaryVolumes>();
  auto device = std::make_shared<SimulatedAudioDevice>(*loop, SimulatedAudioDevice::Identity{},
                                                       SimulatedAudioDevice::Behaviour{});
  OstrelUpdater updater(0x2E8B, 0x5003, "/nonexistent", {loop, device, volumes, nullptr, [](const std::string&) {}});
  std::promise<std::thread::id> failed;
  std::atomic<int> errors{0};
  updater.RegisterDeviceCB([] {}, [](int) {}, [] {}, [&] {
    if (errors++ == 0) failed.set_value(std::this_thread::get_id());
  }, [] {});
  updater.FirmwareUpdate();  // no device is attached
  auto done = failed.get_future();
  ASSERT_EQ(done.wait_for(std::chrono::seconds{10}), std::future_status::ready);
  EXPECT_NE(done.get(), std::this_thread::get_id());
  EXPECT_FALSE(updater.isUacConnected);

  updater.FirmwareUpdate();
  updater.close();
  const int after_close = errors.load();
  updater.FirmwareUpdate();
  EXPECT_EQ(errors.load(), after_close);
  EXPECT_LE(after_close, 2);
}

}  // namespace

namespace {

// The system's own HID and volume parts start and stop cleanly wherever the tests run. No update
// is started: a matching device on the machine must never be touched by a test.
TEST(OstrelUpdaterThreads, SystemPartsStartAndCloseCleanly) {
  OstrelUpdater updater(0x2E8B, 0x5003, "/nonexistent/update.swu");
  Calls calls;
  updater.RegisterDeviceCB([&] { ++calls.progressView; }, [&](int value) { calls.progress.push_back(value); },
                           [&] { ++calls.privacyView; }, [&] { ++calls.installationError; },
                           [&] { ++calls.complete; });
  updater.close();
  updater.close();
  EXPECT_EQ(calls.progressView + calls.privacyView + calls.installationError + calls.complete, 0);
}

}  // namespace
