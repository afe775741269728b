/*
 * Drives the camera manager through search, preparation, watchdog, reconnect and disconnect
 * against the fixture's simulated capture, camera and vision services. Most tests set the
 * configuration and devices first, connect, then move time with Advance or run the queued work
 * with RunAll, and read the result from published values, log lines and the service's recorded
 * calls. Because work is queued, a result usually shows only after one of those two calls.
 * Disconnecting replaces the service, so a test that needs the old one keeps its own pointer to
 * it.
 */
#include <thread>

#include "CameraFixture.h"

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::Not;

namespace {

class CameraManagerTest : public CameraFixture {};

// Empty on purpose: observers are told apart by their class, not by the object passed in.
struct Observer {};
struct OtherObserver {};

// ---- Acceptance ----

TEST_F(CameraManagerTest, AcceptanceByNameConfiguredNameOrExactLowerCaseIds) {
  Make();
  struct Case {
    const char* name;
    const char* model;
    std::vector<std::string> names, vendors, products;
    bool accepted;
  };
  // Names match without regard to case and as part of a longer name. Ids are read as decimals from
  // the model text and compared as lower-case hex padded to four digits: 7531 is 0x1d6b and 255 is
  // 0x00ff, so 0x1D6B and 0xff do not match.
  const std::vector<Case> cases = {
      {"USB TARROWIN CAMERA front", "", {}, {}, {}, true},
      {"Boardroom Lens", "", {"lens"}, {}, {}, true},
      {"Some Camera", "UVC Camera VendorID_7531 ProductID_3930", {}, {"0x1d6b"}, {"0x0f5a"}, true},
      {"Some Camera", "UVC Camera VendorID_7531 ProductID_3930", {}, {"0x1D6B"}, {"0x0F5A"}, false},
      {"Some Camera", "UVC Camera VendorID_255 ProductID_15", {}, {"0xff"}, {"0xf"}, false},
      {"Some Camera", "UVC Camera VendorID_255 ProductID_15", {}, {"0x00ff"}, {"0x000f"}, true},
      {"Some Camera", "not a model id", {}, {"0x1d6b"}, {"0x0f5a"}, false},
  };
  for (const Case& c : cases) {
    Config().cameraNames = c.names;
    Config().cameraVendorIds = c.vendors;
    Config().cameraProductIds = c.products;
    CaptureDevice device = Camera(c.name);
    device.modelID = c.model;
    EXPECT_EQ(manager->checkCamera(device), c.accepted) << c.name << " / " << c.model;
  }
}

TEST_F(CameraManagerTest, ObserverRegistriesKeepTheFirstClosureOfAClass) {
  Make();
  std::vector<std::string> heard;
  Observer a, b;
  OtherObserver c;
  manager->addDisplayModeObserver(a, [&] { heard.push_back("a"); });
  manager->addDisplayModeObserver(b, [&] { heard.push_back("b"); });
  manager->addDisplayModeObserver(c, [&] { heard.push_back("c"); });
  manager->setDisplayMode(Display::grid);
  // The closure of b is ignored because a, of the same class, came first. The order between
  // classes is left open.
  EXPECT_THAT(heard, testing::UnorderedElementsAre("a", "c"));
}

// ---- Search ----

TEST_F(CameraManagerTest, NoCameraGivesUpAfterOneSecondPerAttempt) {
  Make();
  manager->connectCamera();
  RunAll();
  EXPECT_EQ(manager->connectMode->value(), ConnectMode::searching);
  // Still inside the single attempt's second; the next step takes the clock to 1.1 s, past its
  // end.
  Advance(900ms);
  EXPECT_THAT(Errors(), Not(Contains("Disconnected!!")));
  Advance(200ms);
  EXPECT_THAT(Errors(), Contains("Disconnected!!"));
  EXPECT_EQ(manager->connectMode->value(), ConnectMode::disconnected);
}

TEST_F(CameraManagerTest, CameraPluggedDuringTheRetriesIsTakenAndConnectedTwoSecondsLater) {
  Config().connectRetryTime = 3;
  Make();
  manager->connectCamera();
  Advance(1500ms);
  PlugCamera();  // before the third attempt, at 2 s
  // Attempts fall at 0, 1 and 2 s, so at 2.1 s the third has found the camera and started capture.
  // The connected state follows two seconds later, at 4 s: the checks below look at 3.9 s and 4.1
  // s.
  Advance(600ms);
  ASSERT_EQ(capture.log().starts, 1);
  EXPECT_EQ(manager->connectMode->value(), ConnectMode::searching);
  Advance(1800ms);
  EXPECT_EQ(manager->connectMode->value(), ConnectMode::searching);
  Advance(200ms);
  EXPECT_EQ(manager->connectMode->value(), ConnectMode::connected);
  EXPECT_TRUE(manager->isWatchdogRunning());
  EXPECT_THAT(Infos(), Contains("Connected!!"));
}

TEST_F(CameraManagerTest, AFailedPreparationEndsTheSearchAtOnceWithoutStartingCapture) {
  // Leaves attempts to spare, so a disconnect without any Advance shows that a failed preparation
  // is not retried.
  Config().connectRetryTime = 5;
  CaptureDevice device = Camera();
  device.modelID = "Built-in";  // accepted by name, but its ids cannot be read
  PlugCamera(device);
  Make();
  manager->connectCamera();
  RunAll();
  EXPECT_EQ(manager->connectMode->value(), ConnectMode::disconnected);
  EXPECT_EQ(capture.log().starts, 0);
  EXPECT_EQ(Service()->Count("setup"), 0);
  auto errors = Errors();
  // Only the prefix is compared, because the rest of the line carries the error's own text.
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](auto& e) { return e.rfind("Prepare uvc error:", 0) == 0; }));
  EXPECT_THAT(errors, Contains("Disconnected!!"));
}

TEST_F(CameraManagerTest, ABusyDeviceFailsPreparationWithTheSystemsText) {
  // Makes opening the device fail as if another program held it. The log line must carry the
  // system's wording for that error, of which only the word busy is checked.
  capture.failOpensWith(EBUSY);
  Make();
  PlugCamera();
  manager->connectCamera();
  RunAll();
  auto errors = Errors();
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](auto& e) {
    return e.rfind("Prepare device input error:", 0) == 0 && e.find("busy") != std::string::npos;
  }));
  EXPECT_EQ(manager->connectMode->value(), ConnectMode::disconnected);
}

// ---- Preparation ----

TEST_F(CameraManagerTest, PreparationSetsTheServiceUpForTheCamerasChosenMode) {
  Connect();
  EXPECT_EQ(manager->cameraFormat(), (CameraFormat{4992, 1248, 360, 90, true}));
  EXPECT_TRUE(manager->is360Camera());
  // Keeps the camera's aspect at the fixed width: 1280 * 1248 / 4992 = 320. The same pair shows up
  // in the setup call below.
  EXPECT_EQ(manager->controlResolution(), (ControlResolution{1280, 320}));
  ASSERT_TRUE(manager->deviceFormat());
  EXPECT_EQ(manager->deviceFormat()->width, 4992);
  EXPECT_EQ(capture.log().lastFormat.name, "MJPEG 4992x1248");
  const std::string face = (folder.path() / "cache/corvalle/face").string() + "/";
  EXPECT_THAT(Service()->CallsStartingWith("setup"),
              ElementsAre("setup(4992,1248,1280,720,1280,320,4992,1248,true," + face + ")"));
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "cache/corvalle/face"));
  const auto calls = Service()->Calls();
  // Finds the setup call so that its two neighbours can be checked: beamforming and the small
  // window must be switched on directly after it, with no call between.
  const auto setup = std::find_if(calls.begin(), calls.end(), [](auto& c) { return c.rfind("setup", 0) == 0; });
  ASSERT_NE(setup, calls.end());
  EXPECT_EQ(*(setup + 1), "EnableBeamforming(true)");
  EXPECT_EQ(*(setup + 2), "enableSmallVideoWindow(true)");
  EXPECT_THAT(Infos(), Contains("resolution: widht: 4992.0, height: 1248.0"));
  EXPECT_THAT(Infos(), Contains("Prepare camera success: true"));
  EXPECT_EQ(manager->currentDeviceName->value(), "Tarrowin Camera");
}

TEST_F(CameraManagerTest, ImageControlsAreReadAsFractionsOfTheCamerasRanges) {
  // The first three numbers are minimum, maximum and current value. They are set before Connect
  // because preparation reads the controls.
  cameraControl->SetPuControl(0x02, {-64, 64, 0, 0, 1});  // brightness
  cameraControl->SetPuControl(0x08, {0, 6, 3, 3, 1});     // sharpness
  cameraControl->SetPuControl(0x05, {0, 2, 2, 1, 1});     // flicker: sixty
  cameraControl->SetPuControl(0x03, {10, 10, 10, 10, 1});  // contrast: an empty range
  Connect();
  // (0 + 64) / 128 = 0.5, with brightness limits scaled to -2 and 2. Sharpness keeps its limits
  // and gives 3 / 6 = 0.5. Contrast has no range to divide by, so it is disabled with value 0.
  EXPECT_EQ(manager->brightness(), (RangedControl{true, 2.0f, -2.0f, 0.5f}));
  EXPECT_EQ(manager->sharpness(), (RangedControl{true, 6.0f, 0.0f, 0.5f}));
  EXPECT_EQ(manager->contrast(), (RangedControl{false, 10.0f, 10.0f, 0.0f}));
  EXPECT_EQ(manager->flicker().value, FlickerMode::sixty);
  EXPECT_TRUE(manager->nr().enable);
  EXPECT_THAT(Infos(), Contains(EndsWith(": [UVC] Brightness value: 0.0 min: -64.0 max: 64.0")));
}

TEST_F(CameraManagerTest, DirectionSourceIsCheckedOnlyForNewOrPanoramaCameras) {
  struct Case {
    std::uint16_t api;
    std::uint16_t hfov;
    bool checked;
  };
  // API 5 is checked only with a 360 degree view, while API 7 is checked at 180 degrees too.
  for (const Case& c : {Case{5, 180, false}, Case{5, 360, true}, Case{7, 180, true}}) {
    SCOPED_TRACE(testing::Message() << "api " << c.api << " hfov " << c.hfov);
    // Each case starts over with its own camera, bus content and manager; a camera left on the bus
    // from the last case could be picked up instead.
    services.clear();
    cameraControl = std::make_shared<SimulatedCamera>();
    cameraControl->SetApiVersion(c.api);
    cameraControl->SetModes({{3840, 1920, c.hfov, 120, c.hfov, 120, 0}});
    bus->RemoveAll();
    Make();
    Connect();
    EXPECT_EQ(manager->isSpeakerConnect->value(), c.checked);
    EXPECT_EQ(manager->isDoaPolling(), c.checked);
    manager->disconnectCamera();
    RunAll();
  }
}

// ---- Watchdog and reconnect ----

TEST_F(CameraManagerTest, WatchdogPublishesFrameRatesEverySecond) {
  Connect();
  // Frames complete as soon as they are delivered, so the service's rate has to equal the capture
  // rate.
  Service()->autoComplete = true;
  std::vector<std::int64_t> fps, engineFps;
  manager->FPS->addValueChanged([&](std::int64_t v) { fps.push_back(v); });
  manager->ketrelFPS->addValueChanged([&](std::int64_t v) { engineFps.push_back(v); });
  for (int i = 0; i < 100; ++i) {  // 3.3 s at 30 fps
    capture.deliver(Frame());
    Advance(33ms, 33ms);
  }
  // Long enough for a whole second without frames, which publishes 0, yet shorter than the gap of
  // about four seconds that triggers a reconnect.
  Advance(2500ms);
  ASSERT_GE(fps.size(), 4u);
  // One frame every 33 ms is about 30 per second. The first value is left out, and the size check
  // above keeps the iterators in range.
  EXPECT_THAT(std::vector<std::int64_t>(fps.begin() + 1, fps.begin() + 3), testing::Each(testing::AllOf(testing::Ge(29), testing::Le(31))));
  EXPECT_EQ(engineFps, fps);
  EXPECT_EQ(fps.back(), 0);
}

// Frames flow during the two seconds before the watchdog starts; its first second counts only
// its own frames.
TEST_F(CameraManagerTest, FirstPublishedRateCountsOnlyTheWatchdogsFirstSecond) {
  PlugCamera();
  Make();
  std::vector<std::int64_t> fps;
  manager->FPS->addValueChanged([&](std::int64_t v) { fps.push_back(v); });
  manager->connectCamera();
  RunAll();
  // At most 3.3 s, enough for the two seconds before the watchdog and its first second. Had the
  // earlier frames been counted, the first rate would be near 90.
  for (int i = 0; i < 100 && fps.empty(); ++i) {
    capture.deliver(Frame());
    Advance(33ms, 33ms);
  }
  ASSERT_FALSE(fps.empty());
  EXPECT_THAT(fps.front(), testing::AllOf(testing::Ge(29), testing::Le(31)));
}

TEST_F(CameraManagerTest, FramesStoppingReconnectsOnceThenDisconnects) {
  Connect();
  std::vector<ConnectMode> modes;
  manager->connectMode->addValueChanged([&](ConnectMode m) { modes.push_back(m); });
  capture.deliver(Frame());
  // The gap is counted from the frame just delivered: nothing at 3.8 s, a retry by 4 s.
  Advance(3800ms);
  EXPECT_THAT(Warnings(), Not(Contains("Retry Connection !!")));
  Advance(200ms);
  EXPECT_THAT(Warnings(), Contains("Retry Connection !!"));
  EXPECT_EQ(manager->connectMode->value(), ConnectMode::connected);
  // The reconnect happens behind the connected state, so observers don't see a new search.
  EXPECT_THAT(modes, Not(Contains(ConnectMode::searching)));
  // The old session went before the new one opened the device: no EBUSY, one session alive.
  EXPECT_EQ(capture.log().opens, 2);
  EXPECT_EQ(capture.log().sessionsAlive, 1);
  EXPECT_EQ(capture.log().stops, 1);
  EXPECT_EQ(manager->retryCount(), 0);  // preparation clears it
  EXPECT_TRUE(manager->isWatchdogRunning());
  // The reconnected camera streams nothing either: counting starts again, so one more retry.
  Advance(4100ms);
  // The count went back to 0 during the reconnect, so this second silence earns another retry and
  // not a disconnect.
  const auto warnings = Warnings();
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "Retry Connection !!"), 2);
}

TEST_F(CameraManagerTest, AVanishedDeviceIsRetriedAndDisconnectedWhenStillGone) {
  Connect();
  capture.deliver(Frame());
  capture.vanish();
  // With the device list empty the retry finds nothing to open, so the same four seconds bring
  // both the retry warning and the disconnect.
  capture.setDevices({});
  Advance(4100ms);
  EXPECT_THAT(Warnings(), Contains("Retry Connection !!"));
  EXPECT_THAT(Errors(), Contains("Disconnected!!"));
  EXPECT_EQ(manager->connectMode->value(), ConnectMode::disconnected);
  EXPECT_FALSE(manager->isWatchdogRunning());
}

TEST_F(CameraManagerTest, WatchdogMeasuresTheGapFromItsStartWhenNoFrameCame) {
  Connect();
  // No frame is delivered at all, so the four seconds can only run from the watchdog's start.
  Advance(3800ms);
  EXPECT_THAT(Warnings(), Not(Contains("Retry Connection !!")));
  Advance(200ms);
  EXPECT_THAT(Warnings(), Contains("Retry Connection !!"));
}

TEST_F(CameraManagerTest, DisconnectMakesAFreshServiceAndStopsEverything) {
  Connect();
  // Kept because after the disconnect Service() returns the replacement. The new service is
  // initialised and given its outline flags, but not set up until a camera is prepared again.
  auto first = Service();
  manager->disconnectCamera();
  RunAll();
  EXPECT_TRUE(first->Released());
  ASSERT_EQ(services.size(), 2u);
  EXPECT_EQ(Service()->Count("setup"), 0);
  EXPECT_THAT(Service()->Calls(), testing::IsSupersetOf({"initManager", "DrawTrackingRect(true)"}));
  EXPECT_EQ(manager->connectMode->value(), ConnectMode::disconnected);
  EXPECT_FALSE(manager->isWatchdogRunning());
  EXPECT_FALSE(manager->videoSession()->isRunning());
  EXPECT_TRUE(std::filesystem::exists(CachedPath("Custom config.json")));
}

TEST_F(CameraManagerTest, RecreatedServiceTakesTheCurrentOutlineFlags) {
  Connect();
  manager->drawNormalRect->setValue(false);
  RunAll();
  manager->recreateEngine();
  // Checked without RunAll: the flags are passed while the service is being created, and the
  // changed one arrives as false.
  EXPECT_THAT(Service()->CallsStartingWith("Draw"),
              ElementsAre("DrawTrackingRect(true)", "DrawNormalRect(false)", "DrawIgnoreRect(true)"));
}

TEST_F(CameraManagerTest, ADisconnectAfterTheSearchWinsOverTheLateConnected) {
  PlugCamera();
  Make();
  manager->connectCamera();
  // The camera is found and capture runs, but the delayed switch to connected is still a second
  // away. The later Advance passes that moment, and the disconnect must hold.
  Advance(1000ms);
  manager->disconnectCamera();
  Advance(2000ms);
  EXPECT_EQ(manager->connectMode->value(), ConnectMode::disconnected);
  EXPECT_FALSE(manager->isWatchdogRunning());
}

// ---- Bindings ----

TEST_F(CameraManagerTest, EachChangeRunsItsHandlerOnceHoweverOftenTheCameraWasPrepared) {
  Config().enableNewDetectLayout = true;
  Connect();
  Advance(4100ms);  // a reconnect: a second preparation on the same service
  ASSERT_EQ(Service()->Count("setup"), 2);
  // Drops the calls of both preparations. If each preparation had bound the handlers again, the
  // counts below would be 2.
  Service()->ClearCalls();
  manager->isAutoDetect->setValue(false);
  manager->isFaceAutoDetect->setValue(true);
  RunAll();
  EXPECT_EQ(Service()->Count("enableAutoDetect"), 1);
  EXPECT_EQ(Service()->Count("detectOnce"), 1);
}

// A camera-control answer that arrives after the manager is gone finishes nothing (the command
// queue went with the manager; under ASan a use after free).
TEST_F(CameraManagerTest, ACommandAnsweredAfterTheManagerIsGoneIsDropped) {
  Connect();
  RunAll();
  manager->enqueueUVCEvent(UVCMode::fov, 1);
  // The command is still on its way when the manager goes, so the RunAll after it delivers the
  // answer to nobody. Both queues must then be empty.
  manager.reset();
  RunAll();
  EXPECT_EQ(usbBackground->Pending() + main->Pending(), 0u);
}

// ---- Frame in flight ----

TEST_F(CameraManagerTest, DisconnectReleasesTheServiceOnlyAfterTheFrameInFlightCompletes) {
  Connect();
  auto first = Service();
  capture.deliver(Frame());
  ASSERT_EQ(first->PendingFrames(), 1u);
  manager->disconnectCamera();
  RunAll();
  // The service still holds the frame, so releasing it has to wait even though the disconnect
  // itself has run.
  EXPECT_FALSE(first->Released());
  first->CompleteFrame();
  RunAll();
  EXPECT_TRUE(first->Released());
  EXPECT_FALSE(first->released_with_frame_pending());
  EXPECT_EQ(manager->ketrelFPS->value(), 0);  // the old frame does not count for the new service
}

TEST_F(CameraManagerTest, DisconnectRacingFramesOnAnotherThreadNeverReleasesUnderAFrame) {
  Connect();
  // Frames stay in flight until this thread completes them, which gives the disconnect frames to
  // collide with.
  for (auto& s : services) s->autoComplete = false;
  std::atomic<bool> stop{false};
  std::thread frames([&] {
    for (std::uint64_t i = 0; !stop; ++i) capture.deliver(Frame(4992, 1248, i));
  });
  for (int round = 0; round < 20; ++round) {
    for (auto& s : services) s->CompleteFrame();
    RunAll();
    if (round == 10) manager->disconnectCamera();
  }
  stop = true;
  // Joined before the services are emptied, so no new frame can arrive during the final clean-up.
  frames.join();
  for (auto& s : services) {
    // Completes frames until none is pending; the RunAll that follows lets the postponed release
    // happen.
    while (s->CompleteFrame()) {
    }
  }
  RunAll();
  for (auto& s : services) EXPECT_FALSE(s->released_with_frame_pending());
  EXPECT_TRUE(services.front()->Released());
}

}  // namespace
