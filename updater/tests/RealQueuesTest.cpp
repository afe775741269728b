/*
 * Runs one search and version check from start to finish on real queues, a real clock and a local
 * HTTP server, with only the camera, the capture list, the volumes and the screens replaced. The
 * controller moves from one thread to another by itself; the test only pumps Qt events and watches
 * the recorded screens. It covers the wiring between parts that other tests drive by hand.
 */
#include <gtest/gtest.h>

#include <thread>

#include "FlowRig.h"
#include "Manager/BackgroundQueue.h"
#include "dispatch/QtMainQueue.h"
#include "dispatch/QueueScheduler.h"

// The program's wiring: the Qt main queue, a background thread for the camera requests and the
// file work, timers on the steady clock, Qt Network; the camera simulated.
TEST(UpdaterRealQueues, SearchAndVersionCheckOnTheProgramsThreads) {
  // Declared first so that it is constructed before everything else in the test and destroyed
  // after it.
  QtApplicationFirst app;
  auto main = std::make_shared<QtMainQueue>();
  auto background = std::make_shared<BackgroundQueue>("updater-test.background");
  // Refers to the main queue, so it is declared after it and goes before it.
  QueueScheduler scheduler(*main);
  auto sink = std::make_shared<CapturedSystemLog>();
  LogManager log(sink);
  FixedPathResolver paths{{}, {}, {}};
  ConfigManager config(AppInfo{}, paths, log);
  config.cameraNames = {"Pano"};
  auto connector = std::make_shared<SimulatedUsbConnector>();
  // The same ids appear in decimal in the capture device's model text below: 0x1d6b is 7531 and
  // 0x0102 is 258. Changing one side alone would leave the two lists describing different devices.
  connector->AddDevice(0x1d6b, 0x0102, std::make_shared<SimulatedCamera>());
  USBManager::Dependencies usbDeps{connector, main, background, std::make_shared<RecordingCameraLog>(),
                                   [](std::chrono::milliseconds span) { std::this_thread::sleep_for(span); }, true};
  auto usb = USBManager::create(usbDeps);
  CameraFinder finder(config, *usb, log, [] {
    return std::vector<CaptureDevice>{{"Pano Cam", "UVC Camera VendorID_7531 ProductID_258", "/dev/video0", "", {}}};
  });
  const std::string data = UPDATER_TEST_DATA;
  LocalHttpServer server(false, data, [](const auto&) {
    return LocalHttpServer::Answer(200, R"({"data":{"hasNewFwVersion":false}})");
  });
  HttpClient http(main, scheduler);
  TempFolder folder;
  FirmwarePackage package({&http, usb.get(), &config, &log, "Linux 6.1.0", server.base(false) + "/", "", folder.path(), {}});
  auto volumes = std::make_shared<TemporaryVolumes>();
  auto updateManager = UpdateManager::create({volumes, [usb] { return usb->chipId(); }, "", main, background,
                                              &scheduler, &log, {}});
  RecordingScreens screens;
  auto controller = MainController::create({main, background, &scheduler, &log, {}, &config, usb, &finder, &package,
                                            updateManager, {}, &screens});
  controller->viewWillAppear();
  // The work crosses threads, so the test waits for the final screen, up to 10 s of real time,
  // instead of counting steps. The server's "hasNewFwVersion": false is what leads to "latest".
  ASSERT_TRUE(LocalHttpServer::waitFor([&] { return screens.last() == "latest: Pano Cam"; }));
  EXPECT_EQ(screens.history.front(), "connect");
  // Released while the scheduler, log, finder, package and screens it was given as plain pointers
  // still exist.
  controller.reset();
}
