/*
 * Builds a CameraManager whose surroundings are all under the test's control: scripted capture,
 * simulated USB buses, manual queues and a manual clock. A test adjusts the members, calls Make or
 * Connect, and then moves things along with RunAll and Advance. The manager gets raw pointers to
 * many of these members, so it has to go before they do. Vision services come from a factory that
 * records each one it makes, unless makeService supplies another kind.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "Manager/CameraManager.h"
#include "Manager/PlayerManager.h"
#include "RecordingVisionService.h"
#include "SettingsFixture.h"
#include "capture/ScriptedCaptureBackend.h"
#include "defaults/MemoryUserDefaults.h"
#include "dispatch/ManualMainQueue.h"
#include "dispatch/ManualScheduler.h"
#include "usb/SimulatedCamera.h"
#include "usb/SimulatedMicArray.h"
#include "usb/SimulatedUsbConnector.h"

// Processors that stay at a fixed load.
class SteadyTicks : public CpuTickSource {
 public:
  // The counters are running totals, so load shows in the difference between two reads: at load 5
  // each read adds 5 user and 95 idle ticks. Load must stay within 0 to 100, as a larger value
  // would wrap the unsigned idle count.
  bool read(std::vector<CpuTicks>& ticks) override {
    std::lock_guard lock(mutex_);
    cpu_.user += static_cast<std::uint64_t>(load);
    cpu_.idle += static_cast<std::uint64_t>(100 - load);
    ticks.assign(1, cpu_);
    return true;
  }
  std::atomic<int> load{5};

 private:
  std::mutex mutex_;
  CpuTicks cpu_;
};

// Keeps the last value given to each setter; an empty optional means that it was never called.
class RecordingMenu : public CameraMenu {
 public:
  void setAutoDetectOn(bool on) override { autoDetect = on; }
  void setDetectOnceEnabled(bool enabled) override { detectOnce = enabled; }
  void setAutoTrackOn(bool on) override { autoTrack = on; }
  std::optional<bool> autoDetect, detectOnce, autoTrack;
};

// The camera manager over the scripted capture back end, the simulated camera on a simulated
// USB bus, recording vision services and virtual time. Nothing runs until RunAll or Advance.
class CameraFixture : public SettingsFixture {
 protected:
  static constexpr std::uint16_t kVid = 0x1d6b, kPid = 0x0f5a;

  CameraFixture() {
    Config().connectRetryTime = 0;
    Config().cameraVendorIds = {};
    Config().cameraProductIds = {};
    USBManager::Dependencies u;
    u.connector = bus;
    u.mainQueue = main;
    u.backgroundQueue = usbBackground;
    u.log = std::make_shared<SilentLog>();
    u.sleep = [](std::chrono::milliseconds) {};
    usb = USBManager::create(std::move(u));
    respeaker = std::make_unique<ReSpeakerManager>(ReSpeakerManager::Dependencies{arrayBus, std::make_shared<SilentLog>()});
  }
  // The manager goes first, then the work it left in the queues runs while the members that work
  // may use still exist.
  ~CameraFixture() override {
    manager.reset();
    RunAll();
  }

  static CaptureDevice Camera(std::string name = "Tarrowin Camera", std::string path = "/dev/video0") {
    CaptureDevice device;
    device.localizedName = std::move(name);
    // The same ids as kVid and kPid in decimal: 0x1d6b is 7531 and 0x0f5a is 3930. Change them
    // together, so that the capture device and the USB device describe one camera.
    device.modelID = "UVC Camera VendorID_7531 ProductID_3930";
    device.path = std::move(path);
    device.formats = {{0x47504A4D, "MJPEG 3840x1920", 3840, 1920}, {0x47504A4D, "MJPEG 4992x1248", 4992, 1248}};
    return device;
  }

  // Plugs the simulated camera into the bus and the capture list.
  void PlugCamera(CaptureDevice device = Camera()) {
    bus->AddDevice(kVid, kPid, cameraControl);
    capture.setDevices({std::move(device)});
  }

  std::shared_ptr<CameraManager> Make() {
    CameraManager::Dependencies d;
    d.mainQueue = main.get();
    d.scheduler = &scheduler;
    d.doaScheduler = doaScheduler;
    d.globalQueue = &global;
    d.capture = &capture;
    // makeService is looked up when a service is requested, not when the manager is made, so a
    // test can still set it after Make.
    d.makeVisionService = [this]() -> std::shared_ptr<IVisionService> {
      if (makeService) return makeService();
      auto service = std::make_shared<RecordingVisionService>(*main);
      services.push_back(service);
      return service;
    };
    d.usb = usb;
    d.respeaker = respeaker.get();
    d.config = &Config();
    d.userDefaults = &defaults;
    d.log = &Log();
    d.cpuTicks = &ticks;
    d.cpuCount = 1;
    d.menu = &menu;
    d.faceFolder = folder.path() / "cache" / "corvalle" / "face";
    // A fixed wall clock, independent of the scheduler's virtual time.
    d.wallMilliseconds = [] { return 1767182400000.0; };
    d.player = player.get();
    manager = CameraManager::create(std::move(d));
    return manager;
  }

  // Runs every queue until all are idle.
  void RunAll() {
    // One round drains all three queues, since work in one may post to another, and a round that
    // finds nothing ends the loop. The limit stops queues that feed each other forever; RunAll
    // then returns without an error.
    for (int i = 0; i < 1000; ++i) {
      if (global.Drain() + usbBackground->Drain() + main->Drain() == 0) return;
    }
  }
  // Moves virtual time in small steps, running the queues between them.
  void Advance(std::chrono::milliseconds total, std::chrono::milliseconds step = std::chrono::milliseconds(50)) {
    // Work already queued runs first, so timers it starts count from the present moment. Time
    // moves in whole steps: 120 ms in steps of 50 advances 150. The step must be positive or the
    // loop never ends.
    RunAll();
    for (auto done = std::chrono::milliseconds(0); done < total; done += step) {
      scheduler.advance(step);
      RunAll();
    }
  }
  // Connects and waits out the 2-second "connected" delay.
  void Connect() {
    PlugCamera();
    // A manager the test has already made, perhaps with its own settings, is kept.
    if (!manager) Make();
    manager->connectCamera();
    Advance(std::chrono::milliseconds(2100));
  }

  // The newest recording service, or null before the first one is made and whenever makeService is
  // in use.
  std::shared_ptr<RecordingVisionService> Service() const { return services.empty() ? nullptr : services.back(); }

  static std::shared_ptr<PixelBuffer> Frame(int width = 4992, int height = 1248, std::uint64_t sequence = 0) {
    auto frame = PixelBuffer::Create(PixelFormat::NV12FullRange, width, height);
    frame->setSequence(sequence);
    return frame;
  }
  std::vector<std::string> Warnings() const { return Messages(SystemLogSink::Priority::kWarning); }

  class SilentLog : public CameraControlLog {
   public:
    void print(std::string_view) override {}
    void system(std::string_view) override {}
  };

  std::shared_ptr<ManualMainQueue> main = std::make_shared<ManualMainQueue>();
  std::shared_ptr<ManualMainQueue> usbBackground = std::make_shared<ManualMainQueue>();
  ManualMainQueue global;
  ManualScheduler scheduler;
  Scheduler* doaScheduler = nullptr;  // the direction poll's timers; none: `scheduler`
  ScriptedCaptureBackend capture;
  std::shared_ptr<SimulatedCamera> cameraControl = std::make_shared<SimulatedCamera>();
  std::shared_ptr<SimulatedUsbConnector> bus = std::make_shared<SimulatedUsbConnector>();
  std::shared_ptr<SimulatedUsbConnector> arrayBus = std::make_shared<SimulatedUsbConnector>();
  std::shared_ptr<USBManager> usb;
  std::unique_ptr<ReSpeakerManager> respeaker;
  MemoryUserDefaults defaults;
  SteadyTicks ticks;
  RecordingMenu menu;
  std::vector<std::shared_ptr<RecordingVisionService>> services;
  // Set to use another vision service than the recording one.
  std::function<std::shared_ptr<IVisionService>()> makeService;
  std::shared_ptr<PlayerManager> player;  // the file source, when the test makes one
  std::shared_ptr<CameraManager> manager;
};
