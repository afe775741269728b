/*
 * Runs the camera search and the firmware hand-off on real threads with real timers. Each test
 * wires its objects to a serial main queue, a background queue and a QueueScheduler, posts the
 * calls to the main queue and polls there for the outcome. The test thread looks at results only
 * through Read and WaitFor. At the end the object under test is released on the main queue, and
 * the scheduler it points to goes after it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "FlowRig.h"
#include "Manager/BackgroundQueue.h"
#include "dispatch/QueueScheduler.h"
#include "dispatch/SerialQueue.h"

// The program's threading without Qt (whose own threads TSan cannot see into): a serial thread
// plays the main queue, steady-clock timers post to it, and the camera and file work runs on a
// background thread of its own.
namespace {

class SerialMainQueue : public MainQueue {
 public:
  void Post(std::function<void()> work) override { queue_.Post(std::move(work)); }
  // Reads main-queue state from the test thread.
  template <typename T>
  T Read(const std::function<T()>& read) {
    // The reference captures rely on PostAndWait returning only after the work has run. T needs a
    // default value to start from.
    T value{};
    queue_.PostAndWait([&] { value = read(); });
    return value;
  }
  // Waits (in real time, the timers being real) until `done` holds on the main queue.
  bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds{30}) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is checked before the clock, so the wait gives up only after a check that
    // failed past the limit.
    while (!Read<bool>(done)) {
      if (std::chrono::steady_clock::now() > end) return false;
      // Sleeping on the test thread leaves the main queue free to run timers and posted work
      // between checks.
      std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
    return true;
  }

 private:
  SerialQueue queue_{"updater-test.main"};
};

}  // namespace

TEST(UpdaterThreads, SearchWithoutACameraAcrossThreads) {
  auto main = std::make_shared<SerialMainQueue>();
  auto background = std::make_shared<BackgroundQueue>("updater-test.background");
  auto scheduler = std::make_unique<QueueScheduler>(*main);
  auto sink = std::make_shared<CapturedSystemLog>();
  LogManager log(sink);
  FixedPathResolver paths{{}, {}, {}};
  ConfigManager config(AppInfo{}, paths, log);
  // The sleep function does nothing, so the USB code's own waits take no real time.
  USBManager::Dependencies usbDeps{std::make_shared<SimulatedUsbConnector>(), main, background,
                                   std::make_shared<RecordingCameraLog>(), [](std::chrono::milliseconds) {}, true};
  auto usb = USBManager::create(usbDeps);
  CameraFinder finder(config, *usb, log, [] { return std::vector<CaptureDevice>{}; });
  RecordingScreens screens;
  auto controller = MainController::create({main, background, scheduler.get(), &log, {}, &config, usb, &finder, nullptr,
                                            nullptr, {}, &screens});
  // The lambda holds its own shared pointer, which keeps the controller alive until the posted
  // call has run.
  main->Post([controller] { controller->viewWillAppear(); });
  ASSERT_TRUE(main->WaitFor([&] { return screens.last().starts_with("connect error"); }));
  main->Post([controller] { controller->restartCameraSearch(); });
  // The last screen is already a connect error before the restart, so its text can't tell when the
  // second search ends. The count can: connect, error, connect, error makes four.
  ASSERT_TRUE(main->WaitFor([&] { return screens.history.size() == 4; }));
  EXPECT_EQ(main->Read<std::string>([&] { return screens.last(); }), "connect error: Cannot find camera device.");
  // Read is used as a barrier here: the controller is gone from the main queue before the
  // scheduler, which it holds as a raw pointer, is destroyed below.
  main->Read<bool>([&] {
    controller.reset();
    return true;
  });
  scheduler.reset();
}

TEST(UpdaterThreads, HandOffOnTheBackgroundThread) {
  auto main = std::make_shared<SerialMainQueue>();
  auto background = std::make_shared<BackgroundQueue>("updater-test.background");
  auto scheduler = std::make_unique<QueueScheduler>(*main);
  auto sink = std::make_shared<CapturedSystemLog>();
  LogManager log(sink);
  auto volumes = std::make_shared<TemporaryVolumes>();
  // The marker holds the same id as the chipId function returns, so this volume counts as the
  // camera's.
  volumes->AddVolume("CAM", UpdateManager::kMarkerName, "C0FFEE");
  auto manager = UpdateManager::create({volumes, [] { return std::string("C0FFEE"); }, "", main, background,
                                        scheduler.get(), &log, {}});
  // An empty optional means "not answered yet", which a plain bool couldn't tell from an answer of
  // false.
  std::optional<bool> copied, ejected;
  main->Post([&] { manager->moveFileToCamera("/nonexistent/fw_file", [&](bool ok) { copied = ok; }); });
  ASSERT_TRUE(main->WaitFor([&] { return copied.has_value(); }));
  EXPECT_FALSE(main->Read<bool>([&] { return *copied; }));  // no bundled file: fails at once
  // The failed copy doesn't stop the eject, which still finds the volume and succeeds.
  main->Post([&] { manager->unmountDevice([&](bool ok) { ejected = ok; }); });
  ASSERT_TRUE(main->WaitFor([&] { return ejected.has_value(); }));
  EXPECT_TRUE(main->Read<bool>([&] { return *ejected; }));
  main->Read<bool>([&] {
    manager.reset();
    return true;
  });
  scheduler.reset();
}
