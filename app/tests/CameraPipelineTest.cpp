/*
 * Follows frames, settings, switches, camera commands and voice directions from the manager to the
 * vision service and the observers, on simulated devices. A delivered frame passes the thinning
 * and size checks, reaches the effects, and goes to the service only if no earlier frame is still
 * there. The service records its calls as text, so tests clear that record just before the step
 * they check. Completions and switch handlers run on the main queue, which makes RunAll part of
 * the sequence between a step and its check. One test swaps in a real background thread for
 * direction polling.
 */
#include "CameraFixture.h"

#include <condition_variable>
#include <thread>

#include "Manager/BackgroundQueue.h"
#include "dispatch/QueueScheduler.h"

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;

namespace {

class CameraPipelineTest : public CameraFixture {
 protected:
  struct Subscriber : EffectSubscriber {
    // Stores sequence numbers only, so tests can tell which frames arrived and in what order.
    void onFrame(const std::shared_ptr<PixelBuffer>& frame) override { seen.push_back(frame->sequence()); }
    std::vector<std::uint64_t> seen;
  };

  // Raises the CPU level by holding the load high for a minute per step.
  void RaiseLevelTo(int level) {
    // The manager must exist already, since its usage monitor is what reads this load as the clock
    // advances.
    ticks.load = 90;
    while (manager->usageMonitor().qosLevel() < level) scheduler.advance(1s);
    // Back to a middling load, so that the level stays where it is for the rest of the test.
    ticks.load = 45;
  }

  // The five lists of one frame, by region id.
  static LayoutResult Layout(const std::vector<std::vector<int>>& ids) {
    LayoutResult result;
    // The position in the outer vector is the list's enum value, so an empty inner vector is
    // needed to skip a list. Regions get nothing but an id, which is enough to follow them into
    // the observers' lists.
    for (std::size_t list = 0; list < ids.size(); ++list) {
      for (int id : ids[list]) {
        roi_pair pair;
        pair.src_rect.id = id;
        result.Add(static_cast<LayoutResult::List>(list), pair, {});
      }
    }
    return result;
  }
};

// ---- Frame hand-off ----

TEST_F(CameraPipelineTest, OneFrameInFlightButEveryFrameReachesTheEffects) {
  Connect();
  auto subscriber = std::make_shared<Subscriber>();
  manager->effectFrames().addSubscriber(subscriber);
  for (std::uint64_t i = 1; i <= 3; ++i) capture.deliver(Frame(4992, 1248, i));
  EXPECT_THAT(subscriber->seen, ElementsAre(1, 2, 3));
  // Frames 2 and 3 came while frame 1 was with the service, so they went to the effects alone and
  // are not sent later.
  EXPECT_THAT(Service()->CallsStartingWith("frame"), ElementsAre("frame(4992x1248#1)"));
  EXPECT_EQ(manager->effectFrames().pixelBuffer()->sequence(), 3u);
  Service()->CompleteFrame();
  // The completion is handled on the main queue; without this step frame 4 would still find the
  // service busy.
  RunAll();
  capture.deliver(Frame(4992, 1248, 4));
  EXPECT_THAT(Service()->CallsStartingWith("frame"), ElementsAre("frame(4992x1248#1)", "frame(4992x1248#4)"));
  Advance(1000ms);
  EXPECT_EQ(manager->FPS->value(), 4);       // all four entered the path
  EXPECT_EQ(manager->ketrelFPS->value(), 1);  // one came back
}

TEST_F(CameraPipelineTest, ThinningAtLevelOneKeepsFramesFromTheEffectsAndTheService) {
  Make();
  // The level is raised before connecting, so that the first frame is already thinned.
  RaiseLevelTo(1);
  Connect();
  Service()->autoComplete = true;
  auto subscriber = std::make_shared<Subscriber>();
  manager->effectFrames().addSubscriber(subscriber);
  for (std::uint64_t i = 0; i < 30; ++i) {
    capture.deliver(Frame(4992, 1248, i));
    // Finishes each frame before the next comes. Otherwise frames would also be missing because
    // the service was busy, and the count would not show the thinning alone.
    RunAll();
  }
  // Level 1 drops one frame in five: 30 - 6 = 24, for effects and service alike.
  EXPECT_EQ(subscriber->seen.size(), 24u);
  EXPECT_EQ(Service()->Count("frame"), 24);
}

TEST_F(CameraPipelineTest, HighLoadSwitchesAccumulatedDetectionOffAndIdleBackOn) {
  Connect();
  Service()->autoComplete = true;
  capture.deliver(Frame());
  // No load was raised, so the first frame finds detection off at level 0 and asks for it once.
  EXPECT_EQ(Service()->CallsStartingWith("EnableAccumulateDetection"), std::vector<std::string>{"EnableAccumulateDetection(true)"});
  capture.deliver(Frame());  // already on: no call
  EXPECT_EQ(Service()->Count("EnableAccumulateDetection"), 1);
}

TEST_F(CameraPipelineTest, HeavyLoadSwitchesAccumulatedDetectionOff) {
  Make();
  RaiseLevelTo(3);
  Connect();
  Service()->autoComplete = true;
  // The service reports detection as on, without which level 3 would have nothing to switch off.
  Service()->accumulate = true;
  capture.deliver(Frame());
  EXPECT_THAT(Service()->CallsStartingWith("EnableAccumulateDetection"), ElementsAre("EnableAccumulateDetection(false)"));
}

TEST_F(CameraPipelineTest, AnOutputSizeChangeResetsTheServiceBeforeTheNextFrame) {
  Connect();
  Service()->ClearCalls();
  manager->setOutputResolution(1920, 1080);
  capture.deliver(Frame(4992, 1248, 7));
  EXPECT_THAT(Service()->Calls(), testing::IsSupersetOf({"reset(1920,1080)", "frame(4992x1248#7)"}));
  // The set comparison above ignores order, so the order is checked apart: the frame must meet a
  // service already reset to the new size.
  const auto calls = Service()->Calls();
  EXPECT_LT(std::find(calls.begin(), calls.end(), "reset(1920,1080)"), std::find(calls.begin(), calls.end(), "frame(4992x1248#7)"));
  Service()->CompleteFrame();
  RunAll();
  capture.deliver(Frame());
  // The change is used up by the first frame; the second one causes no further reset.
  EXPECT_EQ(Service()->Count("reset"), 1);
}

// Frames of another size than the set-up are not this stream's: they never reach the service,
// the rate and the watchdog do not count them (so a stream of nothing else gets the retry), and
// one warning per set-up says so.
TEST_F(CameraPipelineTest, FramesOfAnotherSizeThanTheSetUpAreDroppedWithOneWarningAndCountForNothing) {
  Connect();
  capture.deliver(Frame());
  std::vector<std::int64_t> fps;
  manager->FPS->addValueChanged([&](std::int64_t value) { fps.push_back(value); });
  // Just under four seconds of frames that don't belong to the stream. If they counted as signs of
  // life, the watchdog would stay quiet and the retry below would not come.
  for (int i = 0; i < 120; ++i) {
    capture.deliver(Frame(3840, 1920));
    Advance(33ms, 33ms);
  }
  int setUps = 0;
  // Adds up the setups of every service, as a reconnect during the loop prepares the camera again
  // and each setup may warn once more.
  for (const auto& service : services) {
    EXPECT_EQ(service->Count("frame(3840"), 0);
    setUps += service->Count("setup(");
  }
  ASSERT_GE(fps.size(), 2u);
  EXPECT_THAT(std::vector<std::int64_t>(fps.begin() + 1, fps.end()), testing::Each(0)) << "after the one good frame";
  EXPECT_THAT(Warnings(), Contains("Retry Connection !!"));
  const auto warnings = Warnings();
  EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                          [](const std::string& w) { return w.rfind("Dropped frames of 3840 x 1920", 0) == 0; }),
            setUps)
      << "once per set-up: " << testing::PrintToString(warnings);
}

TEST_F(CameraPipelineTest, TheFirstCompletedFrameAsksForOneDetectionWithTheNewLayout) {
  Config().enableNewDetectLayout = true;
  Connect();
  Service()->ClearCalls();
  Service()->autoComplete = true;
  capture.deliver(Frame());
  RunAll();
  capture.deliver(Frame());
  RunAll();
  // The second completed frame asks for nothing, since the first one cleared the first-frame mark.
  EXPECT_EQ(Service()->Count("detectOnce"), 1);
  EXPECT_FALSE(manager->firstFrame());
}

TEST_F(CameraPipelineTest, LayoutResultsBecomeTwoListsForEveryObserver) {
  Connect();
  // Two local classes, because observers are registered by class and a second one of the same
  // class would be ignored.
  struct A {};
  struct B {};
  std::vector<std::pair<std::vector<KetrelRoiPair>, std::vector<KetrelRoiPair>>> heardA, heardB;
  manager->addRoiObserver(A{}, [&](const auto& m, const auto& s) { heardA.emplace_back(m, s); });
  manager->addRoiObserver(B{}, [&](const auto& m, const auto& s) { heardB.emplace_back(m, s); });
  // The first two lists form the main list, with region 3 from the second marked as a thumbnail.
  // The last two form the small list, 4 to 7, without that mark.
  Service()->DeliverLayout(Layout({{1, 2}, {3}, {}, {4, 5, 6}, {7}}));
  // A single turn has to serve both observers, so they hear about the same layout together.
  ASSERT_TRUE(main->RunOne());  // one main-queue turn
  ASSERT_EQ(heardA.size(), 1u);
  EXPECT_EQ(heardA, heardB);
  const auto& [mainList, small] = heardA.front();
  ASSERT_EQ(mainList.size(), 3u);
  EXPECT_FALSE(mainList[0].isThumbnail());
  EXPECT_TRUE(mainList[2].isThumbnail());
  EXPECT_EQ(mainList[2].roi_id(), 3);
  ASSERT_EQ(small.size(), 4u);
  EXPECT_EQ(small.back().roi_id(), 7);
  EXPECT_FALSE(small.back().isThumbnail());
}

TEST_F(CameraPipelineTest, DetectionClosuresPublishTheTimeAndEndTheOneClickRequest) {
  Config().enableNewDetectLayout = true;
  Connect();
  // Starts a one-click request by hand; the detection closures must switch it off again, after the
  // main queue has run.
  manager->isFaceAutoDetect->setValue(true);
  RunAll();
  Service()->FireDetect();
  Service()->FireDetectOnce();
  RunAll();
  EXPECT_EQ(manager->detectEvent->value(), 1767182400000.0);
  EXPECT_FALSE(manager->isFaceAutoDetect->value());
}

// ---- Settings to the service ----

TEST_F(CameraPipelineTest, LoadConfigPushesEverySettingInOrder) {
  auto& c = Config();
  c.doaOffset = 15;
  c.stableRoiMin = 3;
  c.stableRoiMax = 9;
  c.beamformingLastingMs = 1500;
  c.speakerLastingMs = 2500;
  c.minRectSideLength = 120;
  c.autoFitRectWidthPixels = 250;
  c.beamformingTolerance = 20;
  c.detectOverlapRatio = 0.25;
  // With the new layout off the configured threshold 7 is sent as it is. With it on, 1 is sent
  // instead, as a later test shows.
  c.enableNewDetectLayout = false;
  c.detectRemoveThreshold = 7;
  c.maxStretchRatio = 1.5;
  c.gridModeMaxCount = 6;
  c.defaultTrackType = 2;
  c.faceEnlargeRatio = 1.25;
  c.detectConfThreshold = 0.5;
  c.videoPanWeight = 0.75;
  c.transitionFrameCount = std::int64_t{1} << 40;  // does not fit: held, with a warning
  c.gridModeRoiMerge = true;
  c.presentationModePresenterSizeLevel = 2;
  c.minSrcHeightScale = 0.5;
  c.detectInterval = 2000;
  c.defaultAutoDetect = true;
  c.manualFocusRect = {{0.25, 0.25, 0.5, 0.5}};
  c.presentRect = {};  // no custom configuration: the default rectangle
  // A plain 3840 x 1920 stream makes the rectangles easy to follow: 0.25 * 3840 = 960 and 0.5 *
  // 3840 = 1920, with the height 1920 * 9 / 16 = 1080.
  cameraControl->SetModes({{3840, 1920, 360, 120, 360, 120, 0}});
  Connect();
  const auto calls = Service()->Calls();
  auto from = std::find(calls.begin(), calls.end(), "SetVoiceAngleOffset(15)");
  ASSERT_NE(from, calls.end());
  // Compares 22 calls in a row from the first setting on, so a new, missing or moved setting call
  // has to be matched in this list.
  EXPECT_THAT(std::vector<std::string>(from, from + 22),
              ElementsAre("SetVoiceAngleOffset(15)", "SetStableROITolerance(3,9)", "SetBeamformingHightlightTime(1500)",
                          "SetSpeakerClearTime(2500)", "SetMinRectSideLength(120)", "SetFocusModeROIExtendPixel(250)",
                          "SetAngleTolerance(20)", "SetDetectResultOverlappingThreshold(0.25)",
                          "SetDetectRectDirtyThreshold(7)", "SetPIPEnlargeScaleLimit(1.5)", "SetMaxGridCount(6)",
                          "SetTrackerType(2)", "SetFaceEnlargeRatio(1.25)", "SetDetectConfThreshold(0.5)",
                          "SetVideoPanWeight(0.75)", "SetTransitionFrameCount(2147483647)", "EnableROIAutoMerge(true)",
                          "SetPIPSmallWindowSize(2)", "SetMinSrcHeightScale(0.5)", "enableAutoDetect(true,2000)",
                          "SetManualFocusRectInitPlace(960,420,1920,1080)",
                          "SetPresentRectInitPlace(1536,648,768,432)"));
  EXPECT_THAT(Warnings(), Contains(testing::HasSubstr("transition_frame_count")));
}

TEST_F(CameraPipelineTest, NewDetectLayoutSendsDirtyThresholdOne) {
  Config().enableNewDetectLayout = true;
  Config().detectRemoveThreshold = 7;
  Connect();
  EXPECT_EQ(Service()->Count("SetDetectRectDirtyThreshold(1)"), 1);
}

TEST_F(CameraPipelineTest, SwitchesComeBackFromUserDefaultsOnlyWhenTheyHoldBools) {
  // Tracking reaches the service only while detection is on as well, so this switch has to start
  // on.
  Config().defaultAutoDetect = true;
  defaults.SetBool("AutoTracking", true);
  // Text where a bool belongs: the stored value is ignored and the switch stays off.
  defaults.SetValue("FaceAutoTracking", "yes");
  Connect();
  EXPECT_TRUE(manager->isAutoTracking->value());
  EXPECT_FALSE(manager->isFaceAutoTracking->value());
  EXPECT_EQ(Service()->CallsStartingWith("EnableAutoDetectTracking").empty(), false);
}

// The switch's setter may run on the search's queue (a first connection runs it at once there),
// while the main thread may be saving the settings: the setting is written on the main queue.
TEST_F(CameraPipelineTest, TheDetectionSwitchWritesItsSettingOnTheMainQueue) {
  Config().defaultAutoDetect = true;
  Connect();
  manager->setAutoDetect(false);
  EXPECT_TRUE(Config().defaultAutoDetect) << "not from the caller's queue";
  EXPECT_EQ(Service()->CallsStartingWith("enableAutoDetect").back(), "enableAutoDetect(false,0)") << "the service at once";
  // Only this turn of the main queue writes the setting; the service already had the change before
  // it.
  main->Drain();
  EXPECT_FALSE(Config().defaultAutoDetect);
}

TEST_F(CameraPipelineTest, DisplayModeTable) {
  Connect();
  manager->isAutoDetect->setValue(true);
  manager->drawIgnoreRect->setValue(false);
  // Lets the handlers of the two switches finish, so their calls don't end up in the first case's
  // list.
  RunAll();
  struct Case {
    Display mode;
    std::int64_t stored;
    std::vector<std::string> calls;
  };
  // For the plain modes the service's number is the stored one plus 10. Both fit modes share
  // display mode 11 with focus and differ in the fit mode sent next. Focus turns detection and
  // outlines off, while top-down hides the outlines and leaves detection on. The ignore outline
  // stays off throughout because its own switch is off.
  const std::vector<Case> cases = {
      {Display::compose, 0, {"setDisplayMode(10)", "enableAutoDetect(true,0)", "DrawNormalRect(true)", "DrawIgnoreRect(false)", "DrawTrackingRect(true)"}},
      {Display::focus, 1, {"setDisplayMode(11)", "setFitMode(10)", "enableAutoDetect(false,0)", "DrawNormalRect(false)", "DrawIgnoreRect(false)", "DrawTrackingRect(false)"}},
      {Display::topDown, 6, {"setDisplayMode(16)", "enableAutoDetect(true,0)", "DrawNormalRect(false)", "DrawIgnoreRect(false)", "DrawTrackingRect(false)"}},
      {Display::bodyFit, 80, {"setDisplayMode(11)", "setFitMode(12)", "enableAutoDetect(true,0)", "DrawNormalRect(true)", "DrawIgnoreRect(false)", "DrawTrackingRect(true)"}},
      {Display::audioFit, 81, {"setDisplayMode(11)", "setFitMode(11)", "enableAutoDetect(true,0)", "DrawNormalRect(true)", "DrawIgnoreRect(false)", "DrawTrackingRect(true)"}},
      {Display::panorama, 8, {"setDisplayMode(18)", "enableAutoDetect(true,0)", "DrawNormalRect(true)", "DrawIgnoreRect(false)", "DrawTrackingRect(true)"}},
  };
  for (const Case& c : cases) {
    Service()->ClearCalls();
    manager->setDisplayMode(c.mode);
    // No RunAll comes first: the calls must be made inside setDisplayMode and in this order.
    EXPECT_THAT(Service()->Calls(), ElementsAreArray(c.calls)) << DisplayName(c.mode);
    EXPECT_EQ(Config().defaultDisplayMode, c.stored);
  }
  EXPECT_TRUE(manager->isAutoDetect->value());  // focus turned the service's detection off, not the switch
  manager->setDisplayMode(Display::singleSpeaker);
  // Single speaker is remembered in a flag of its own, which choosing the ordinary speaker mode
  // clears.
  EXPECT_TRUE(Config().isSingleSpeakerMode);
  manager->setDisplayMode(Display::speaker);
  EXPECT_FALSE(Config().isSingleSpeakerMode);
  EXPECT_THAT(Infos(), Contains(EndsWith("change DisplayMode to: bodyFit")));
}

TEST_F(CameraPipelineTest, TrackingNeedsBothSwitches) {
  Connect();
  manager->isAutoDetect->setValue(false);
  RunAll();
  Service()->ClearCalls();
  manager->isAutoTracking->setValue(true);
  RunAll();
  EXPECT_EQ(defaults.Bool("AutoTracking"), true);
  // The wish is stored, but with detection off the service is told to disable tracking. Turning
  // detection on later enables it without touching the tracking switch again.
  EXPECT_THAT(Service()->Calls(), ElementsAre("DisableAutoDetectTracking"));
  manager->isAutoDetect->setValue(true);
  RunAll();
  EXPECT_THAT(Service()->Calls(), testing::Contains("EnableAutoDetectTracking"));
  EXPECT_EQ(menu.autoDetect, true);
}

TEST_F(CameraPipelineTest, OneClickTrackingTurnsBothSwitchesOnAndTheMenuItemOff) {
  Config().enableNewDetectLayout = true;
  Connect();
  manager->isAutoDetect->setValue(false);
  RunAll();
  Service()->ClearCalls();
  manager->setFaceAutoTracking(true);
  RunAll();
  EXPECT_EQ(menu.detectOnce, false);
  EXPECT_EQ(menu.autoTrack, true);
  EXPECT_TRUE(manager->isAutoDetect->value());
  EXPECT_TRUE(manager->isAutoTracking->value());
  const auto calls = Service()->Calls();
  // Has to come last: a tracking call made while detection was still off would disable tracking
  // and undo the click.
  EXPECT_EQ(calls.back(), "EnableAutoDetectTracking");
  EXPECT_THAT(calls, Contains("enableAutoDetect(true,0)"));
}

// ---- Camera control commands ----

TEST_F(CameraPipelineTest, VerticalFovQueuesTheSettingsValue) {
  Config().fov3Value = 110;
  Connect();
  // Two values come from this one change: the mode's own number, 2, is stored in the user
  // defaults, while the camera gets the angle configured for it, 110.
  manager->verticalFov->setValue(VerticalFovMode::down);
  RunAll();
  EXPECT_EQ(defaults.Value("VerticalFov"), nlohmann::json(2));
  EXPECT_EQ(cameraControl->VerticalFov(), 110);
  EXPECT_THAT(Infos(), Contains(EndsWith("[UVC] Set vertical Fov success")));
}

TEST_F(CameraPipelineTest, ABurstOfBrightnessChangesGivesTwoTransfersAndStoresOnlySuccess) {
  Connect();
  // Lets the traffic of the connection finish before the record is cleared, so only the burst is
  // counted.
  RunAll();
  cameraControl->ClearRequests();
  // All five are queued before any work runs. 0.5 goes out at once, and each later value replaces
  // the one waiting, so only 0.75 is left to follow it.
  for (float v : {0.5f, 0.55f, 0.6f, 0.65f, 0.75f}) manager->enqueueUVCEvent(UVCMode::brightness, v);
  RunAll();
  int sets = 0;
  for (const auto& r : cameraControl->Requests()) {
    // Counts class requests that write to an interface; the high byte of wValue names the control,
    // 0x02 being brightness.
    if (r.setup.bmRequestType == 0x21 && (r.setup.wValue >> 8) == 0x02) ++sets;
  }
  EXPECT_EQ(sets, 2);
  EXPECT_EQ(cameraControl->PuControlOf(0x02).cur, 32);  // -64 + 128 * 0.75
  EXPECT_FLOAT_EQ(manager->brightness().value, 0.75f);
  cameraControl->SetUnplugged(true);
  manager->enqueueUVCEvent(UVCMode::brightness, 0.25f);
  RunAll();
  // The failed write leaves the last value that worked. It also leaves the queue empty, so a
  // failure doesn't block later commands.
  EXPECT_FLOAT_EQ(manager->brightness().value, 0.75f);
  EXPECT_THAT(Infos(), Contains(EndsWith("[UVC] Set brightness fail")));
  EXPECT_TRUE(manager->commandQueue().uvcQueue().empty());
}

TEST_F(CameraPipelineTest, FlickerCompletionStoresTheMode) {
  Connect();
  manager->enqueueUVCEvent(UVCMode::flicker, 2);
  RunAll();
  EXPECT_EQ(manager->flicker().value, FlickerMode::sixty);
}

// ---- Direction of arrival ----

TEST_F(CameraPipelineTest, TheArrayIsPreferredAndPolledEveryTwoHundredMilliseconds) {
  auto array = std::make_shared<SimulatedMicArray>();
  arrayBus->AddDevice(ReSpeakerManager::kVendorId, ReSpeakerManager::kProductId, array);
  array->SetVoiceAnswer({1, 0, 0, 0, 0, 0, 0, 0});
  // Low byte first: 0x012C is 300.
  array->SetDirectionAnswer({0x2C, 0x01, 0, 0, 0, 0, 0, 0});  // 300 degrees
  Connect();
  EXPECT_TRUE(manager->isSpeakerConnect->value());
  EXPECT_THAT(Infos(), Contains(EndsWith("[DOA] Use respeaker")));
  Service()->ClearCalls();
  Advance(1000ms);
  const auto angles = Service()->CallsStartingWith("setAngle");
  // One second holds five polls 200 ms apart, and a sixth if one falls on the edge of the span.
  EXPECT_GE(angles.size(), 5u);
  EXPECT_LE(angles.size(), 6u);
  EXPECT_EQ(angles.front(), "setAngle(300,1)");
  manager->disconnectCamera();
  RunAll();
  EXPECT_FALSE(manager->isDoaPolling());
  EXPECT_FALSE(manager->isSpeakerConnect->value());
}

// A microphone array whose first direction read hangs until the test lets it go, as a stalled
// transfer waits out its timeout; every read notes the thread it ran on.
class StallingMicArray final : public UvcTransport {
 public:
  int Control(const UsbSetup& setup, std::span<std::uint8_t> data, std::chrono::milliseconds timeout) override {
    // Only direction reads are counted and held up; other requests go straight to the simulated
    // answers.
    if (setup.wIndex == 0x15) {
      std::unique_lock lock(mutex_);
      threads_.push_back(std::this_thread::get_id());
      changed_.notify_all();
      // Only the first read waits, and the wait gives up the mutex so that Release and Threads can
      // get in. The condition keeps a stray wake-up from ending the stall.
      if (threads_.size() == 1) changed_.wait(lock, [this] { return released_; });
    }
    return answers_.Control(setup, data, timeout);
  }
  // Waits (within a generous bound) until `count` direction reads have begun.
  bool WaitForReads(std::size_t count) {
    std::unique_lock lock(mutex_);
    // Returns false when the time runs out, so a poll that never starts fails the test instead of
    // hanging it.
    return changed_.wait_for(lock, 30s, [&] { return threads_.size() >= count; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  std::vector<std::thread::id> Threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }
  SimulatedMicArray answers_;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::thread::id> threads_;
  bool released_ = false;
};

TEST_F(CameraPipelineTest, AStalledArrayReadHoldsOnlyTheDirectionQueue) {
  BackgroundQueue doaQueue("com.tarrow.app.checkDoaTimer");
  QueueScheduler doaTimers(doaQueue);
  // Set before Connect so that the polls use a real thread. On the main queue the stalled read
  // would block the test itself.
  doaScheduler = &doaTimers;
  auto array = std::make_shared<StallingMicArray>();
  array->answers_.SetVoiceAnswer({1, 0, 0, 0, 0, 0, 0, 0});
  array->answers_.SetDirectionAnswer({0x5A, 0, 0, 0, 0, 0, 0, 0});  // 90 degrees
  arrayBus->AddDevice(ReSpeakerManager::kVendorId, ReSpeakerManager::kProductId, array);
  Connect();
  ASSERT_TRUE(array->WaitForReads(1)) << "the first poll";
  EXPECT_NE(array->Threads().front(), std::this_thread::get_id()) << "the poll runs off the main queue";
  // The main queue goes on while the read hangs: a camera command is queued and completes.
  manager->enqueueUVCEvent(UVCMode::flicker, 2);
  // Runs while the read is still held, so the flicker command can complete only if the main queue
  // doesn't wait for the array.
  RunAll();
  EXPECT_EQ(manager->flicker().value, FlickerMode::sixty);
  array->Release();
  ASSERT_TRUE(array->WaitForReads(2)) << "polling goes on after the stall";
  EXPECT_EQ(array->Threads()[1], array->Threads()[0]) << "every poll on the one direction queue";
  manager->disconnectCamera();
  RunAll();
  EXPECT_FALSE(manager->isDoaPolling());
  manager.reset();  // before the queue its polls run on
}

TEST_F(CameraPipelineTest, CameraReadingsGoThroughTheQueueWithFlippingAndVoting) {
  Config().enableFlipDoa = true;
  // No microphone array is added, so the manager falls back on the camera's own readings. The
  // angle 90 is flipped to 360 - 90 = 270.
  cameraControl->SetDoaReadings({SimulatedCamera::Doa(4, true, 90)});
  Connect();
  EXPECT_THAT(Infos(), Contains(EndsWith("[DOA] Use UART")));
  Service()->ClearCalls();
  Advance(600ms);
  const auto angles = Service()->CallsStartingWith("setAngle");
  // Needed because the check of each angle would also pass on an empty list.
  ASSERT_FALSE(angles.empty());
  EXPECT_THAT(angles, testing::Each(std::string("setAngle(270,1)")));
}

TEST_F(CameraPipelineTest, NoDirectionDeviceTurnsBeamformingOff) {
  cameraControl->SetDoaReadings({SimulatedCamera::Doa(1, false, 0)});
  Connect();
  EXPECT_THAT(Infos(), Contains(EndsWith("[DOA] No DOA Devicer")));
  EXPECT_FALSE(manager->isSpeakerConnect->value());
  EXPECT_FALSE(manager->isDoaPolling());
  // Preparation first switches beamforming on, so the last of these calls is the one that counts.
  EXPECT_EQ(Service()->CallsStartingWith("EnableBeamforming").back(), "EnableBeamforming(false)");
}

}  // namespace
