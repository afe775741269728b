// The pieces of the run without a camera: the command line, the sample clip and the walk
// through the display modes (virtual time).
#include <gtest/gtest.h>

#include <fstream>

#include "Simulation/DisplayModeTour.h"
#include "Simulation/LaunchOptions.h"
#include "Simulation/SampleClip.h"
#include "Simulation/SimulatedCameraRig.h"
#include "defaults/MemoryUserDefaults.h"
#include "dispatch/ManualScheduler.h"

using namespace std::chrono_literals;

namespace {

// An accepted row leaves the error empty; a refused one gives no options and an exact message that
// quotes the argument at fault.
TEST(LaunchOptionsTest, CommandLines) {
  struct Case {
    std::vector<std::string> arguments;
    bool accepted;
    std::string error;
  };
  // The second row is parsed again below by its index, so new rows belong after it. The number
  // rows try the edges: 0 seconds is refused while 0.5 passes, trailing letters and nan are no
  // numbers, and a count of pictures must be whole and not negative.
  const std::vector<Case> cases = {
      {{}, true, ""},
      {{"--simulated-camera", "--output", "/tmp/x", "--mode-seconds", "0.5", "--relay-socket", "/tmp/s"}, true, ""},
      {{"--bogus"}, false, "unknown argument \"--bogus\""},
      {{"--output"}, false, "--output needs a value"},
      {{"--mode-seconds", "0"}, false, "--mode-seconds takes a number of seconds above 0 and up to 3600, not \"0\""},
      {{"--mode-seconds", "1x"}, false, "--mode-seconds takes a number of seconds above 0 and up to 3600, not \"1x\""},
      {{"--mode-seconds", "nan"}, false, "--mode-seconds takes a number of seconds above 0 and up to 3600, not \"nan\""},
      {{"--web-service"}, false, "--web-service needs a value"},
      {{"--web-service", "ftp://x/"}, false, "--web-service takes an http:// or https:// address, not \"ftp://x/\""},
      {{"--web-service", "http://"}, false, "--web-service takes an http:// or https:// address, not \"http://\""},
      {{"--web-service", "https://a b/"}, false, "--web-service takes an http:// or https:// address, not \"https://a b/\""},
      {{"--web-service", "http://127.0.0.1:9"}, true, ""},
      {{"--mode-frames", "12"}, true, ""},
      {{"--mode-frames", "-1"}, false, "--mode-frames takes a count of pictures from 0 to 10000, not \"-1\""},
      {{"--mode-frames", "3.5"}, false, "--mode-frames takes a count of pictures from 0 to 10000, not \"3.5\""},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto options = LaunchOptions::parse(c.arguments, error);
    EXPECT_EQ(options.has_value(), c.accepted) << testing::PrintToString(c.arguments);
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  // The loop checks only acceptance and message; here the row with several options shows that each
  // value reaches its field.
  const auto full = LaunchOptions::parse(cases[1].arguments, error);
  ASSERT_TRUE(full);
  EXPECT_TRUE(full->simulatedCamera);
  EXPECT_EQ(full->outputDir, "/tmp/x");
  EXPECT_EQ(full->relaySocket, "/tmp/s");
  EXPECT_DOUBLE_EQ(full->modeSeconds, 0.5);
}

// An address given on the command line wins over the stored setting, and the setting fills in only
// when none was given.
TEST(LaunchOptionsTest, TheWebServiceAddressComesFromTheCommandLineThenTheSetting) {
  std::string error;
  auto given = LaunchOptions::parse({"--web-service", "http://127.0.0.1:9"}, error);
  ASSERT_TRUE(given);
  // The address was given without a path, and parse added the closing slash.
  EXPECT_EQ(given->webServiceAddress, "http://127.0.0.1:9/");

  MemoryUserDefaults defaults;
  defaults.SetString(LaunchOptions::kWebServiceAddressKey, "https://service.test/api/");
  std::string ignored;
  given->applySettings(defaults, &ignored);
  EXPECT_EQ(given->webServiceAddress, "http://127.0.0.1:9/");
  LaunchOptions plain;
  plain.applySettings(defaults, &ignored);
  EXPECT_EQ(plain.webServiceAddress, "https://service.test/api/");
  // Neither call above had a setting to reject: ignored is filled only when a stored address is
  // unusable, as below.
  EXPECT_EQ(ignored, "");

  // Without a scheme the stored address is turned down: the field stays empty and the reason is
  // handed back instead of stopping the start.
  defaults.SetString(LaunchOptions::kWebServiceAddressKey, "service.test");
  LaunchOptions bad;
  bad.applySettings(defaults, &ignored);
  EXPECT_EQ(bad.webServiceAddress, "");
  EXPECT_EQ(ignored, "the setting WebServiceAddress is not an http:// or https:// address: \"service.test\"");
}

// A stored true switches the camera on, but a stored false, like a missing key, leaves the option
// as the command line set it.
TEST(LaunchOptionsTest, TheSettingTurnsTheSimulatedCameraOnButNeverOff) {
  MemoryUserDefaults defaults;
  LaunchOptions plain;
  plain.applySettings(defaults);
  EXPECT_FALSE(plain.simulatedCamera);
  defaults.SetBool(LaunchOptions::kSimulatedCameraKey, true);
  plain.applySettings(defaults);
  EXPECT_TRUE(plain.simulatedCamera);

  defaults.SetBool(LaunchOptions::kSimulatedCameraKey, false);
  LaunchOptions asked;
  asked.simulatedCamera = true;
  asked.applySettings(defaults);
  EXPECT_TRUE(asked.simulatedCamera);
}

// Opening succeeds only for a readable video; a missing file and one holding plain text both give
// no clip.
TEST(SampleClipTest, TheSampleOpensAsCameraFramesAndOtherFilesAreRefused) {
  std::string error;
  const auto clip = SampleClip::open(std::string(CORVALLE_SAMPLE_DIR) + "/panorama.avi", error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->width(), 4992);
  EXPECT_EQ(clip->height(), 1248);
  EXPECT_DOUBLE_EQ(clip->framesPerSecond(), 30.0);
  EXPECT_GT(clip->frameCount(), 0u);
  // An index equal to the frame count wraps round to 0. Addresses are compared, so both calls must
  // refer to the same frame object.
  EXPECT_EQ(&clip->frame(clip->frameCount()), &clip->frame(0)) << "the clip loops";

  EXPECT_FALSE(SampleClip::open("/nonexistent/clip.avi", error));
  EXPECT_NE(error.find("/nonexistent/clip.avi"), std::string::npos);
  const std::string text = testing::TempDir() + "/not-a-clip.avi";
  std::ofstream(text) << "not a video";
  EXPECT_FALSE(SampleClip::open(text, error));
}

// The rig runs before the session is started, so the test can see frames counted as unseen first
// and delivered afterwards.
TEST(SimulatedCameraRigTest, FramesReachOnlyAStreamingSession) {
  std::string error;
  auto clip = SampleClip::open(std::string(CORVALLE_SAMPLE_DIR) + "/panorama.avi", error);
  ASSERT_TRUE(clip) << error;
  SimulatedCameraRig rig(std::move(*clip));
  const auto devices = rig.capture().discoverDevices();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].localizedName, "Tarrowin Camera");
  EXPECT_EQ(devices[0].modelID, "UVC Camera VendorID_7531 ProductID_3930");
  EXPECT_EQ(devices[0].formats.back().width, 4992);

  // Counts only frames of the full 4992 by 1248 size, so a frame of another size would make the
  // final comparison with the rig's own count fail.
  struct Counting : CaptureDelegate {
    void didOutput(const std::shared_ptr<PixelBuffer>& frame, std::chrono::microseconds) override {
      if (frame->width() == 4992 && frame->height() == 1248) ++frames;
    }
    // Atomic because frames arrive while the test's own thread polls the count.
    std::atomic<int> frames{0};
  } delegate;
  auto session = rig.capture().createSession();
  ASSERT_TRUE(session->open(devices[0], devices[0].formats.back(), error)) << error;
  session->setDelegate(&delegate);
  rig.start();
  // Before the session streams, frames go nowhere.
  while (rig.framesUnseen() == 0) std::this_thread::sleep_for(5ms);
  // The wait above ended only after the rig had produced a frame with nowhere to go, so a zero
  // here means it was withheld, not that none existed yet.
  EXPECT_EQ(delegate.frames.load(), 0);
  ASSERT_TRUE(session->start());
  while (delegate.frames.load() < 3) std::this_thread::sleep_for(5ms);
  // Stopped before the counts are compared, as a frame arriving between the two reads would make
  // them differ.
  rig.stop();
  EXPECT_EQ(rig.framesDelivered(), static_cast<std::uint64_t>(delegate.frames.load()));
}

// The next frame is decoded while the road is still busy with the last one, as a camera's
// frames keep coming; the frames the road was too busy for are dropped, not queued.
TEST(SimulatedCameraRigTest, DecodesTheNextFrameWhileTheLastGoesThroughTheRoad) {
  std::string error;
  auto clip = SampleClip::open(std::string(CORVALLE_SAMPLE_DIR) + "/panorama.avi", error);
  ASSERT_TRUE(clip) << error;
  SimulatedCameraRig rig(std::move(*clip));
  // Holds on to its first frame until the rig has decoded four, and returns at once for later
  // ones.
  struct SlowRoad : CaptureDelegate {
    explicit SlowRoad(SimulatedCameraRig& r) : rig(r) {}
    void didOutput(const std::shared_ptr<PixelBuffer>&, std::chrono::microseconds) override {
      if (frames++ > 0) return;
      // If decoding waited for the road, the count could not reach four while this call blocks.
      // The limit then ends the wait, and the check on decodedMeanwhile fails instead of the test
      // hanging.
      const auto giveUp = std::chrono::steady_clock::now() + 20s;
      while (rig.framesDecoded() < 4 && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(2ms);
      decodedMeanwhile = rig.framesDecoded();
    }
    SimulatedCameraRig& rig;
    std::atomic<int> frames{0};
    std::atomic<std::uint64_t> decodedMeanwhile{0};
  } road(rig);
  const auto devices = rig.capture().discoverDevices();
  auto session = rig.capture().createSession();
  ASSERT_TRUE(session->open(devices[0], devices[0].formats.back(), error)) << error;
  session->setDelegate(&road);
  // The session streams before the rig starts, unlike in the test above, so the very first frame
  // can already go to the road.
  ASSERT_TRUE(session->start());
  rig.start();
  while (road.frames.load() < 2) std::this_thread::sleep_for(5ms);
  rig.stop();
  EXPECT_GE(road.decodedMeanwhile.load(), 4u);
  // While the road held one frame at least three more were decoded, and those it was too busy for
  // were dropped, so fewer are delivered than decoded.
  EXPECT_LT(rig.framesDelivered(), rig.framesDecoded());
}

// Without a callback that judges the picture, a mode is left as soon as its dwell of one second is
// over.
TEST(DisplayModeTourTest, EveryModeIsSetShownForItsTimeAndPhotographedThenTheTourEnds) {
  ManualScheduler scheduler;
  std::vector<std::string> events;
  DisplayModeTour tour(scheduler, 1s,
                       {[&](Display mode) { events.push_back("set " + DisplayModeTour::nameOf(mode)); },
                        [&](Display, const std::string& name) { events.push_back("photo " + name); },
                        [&] { events.push_back("finished"); }});
  tour.start();
  // A second start while the tour runs changes nothing: compose is set once, not twice.
  tour.start();
  EXPECT_EQ(events, std::vector<std::string>{"set compose"});
  scheduler.advance(999ms);
  EXPECT_EQ(events.size(), 1u) << "photographed only after the mode had its time";
  // At exactly 1 s compose is photographed and focus is set in the same step, with the photograph
  // first so that it shows the mode being left.
  scheduler.advance(1ms);
  EXPECT_EQ(events, (std::vector<std::string>{"set compose", "photo compose", "set focus"}));
  // At one second a mode this covers 20 modes after compose; a longer list would need a longer
  // advance.
  scheduler.advance(20s);
  const auto modes = DisplayModeTour::allModes().size();
  // Each mode adds a "set" and a "photo", and the end adds one event. The last photo is therefore
  // at index 2 * modes - 1, just before "finished".
  ASSERT_EQ(events.size(), 2 * modes + 1);
  EXPECT_EQ(events[2 * modes - 1], "photo audioFit");
  EXPECT_EQ(events.back(), "finished");
  EXPECT_FALSE(tour.isRunning());
}

// A mode is left once its dwell is over and its picture has settled, whatever the time that
// takes; one that never settles is left at the bound, said so, and the walk goes on.
TEST(DisplayModeTourTest, EachModeWaitsForItsPictureWithinABound) {
  ManualScheduler scheduler;
  std::vector<std::string> events;
  int pollsOfGrid = 0;
  // The callbacks are, in order: set a mode, photograph it, end the tour, tell whether a mode's
  // picture has settled, and report a mode left unsettled. The 10 s at the end is the bound on
  // waiting.
  DisplayModeTour tour(
      scheduler, 1s,
      {[&](Display mode) { events.push_back("set " + DisplayModeTour::nameOf(mode)); },
       [&](Display, const std::string& name) { events.push_back("photo " + name); },
       [&] { events.push_back("finished"); },
       [&](Display mode) {
         // Counts its own calls, so the checks below depend on when the tour looks: first at the
         // end of the dwell, then once every kSettlePoll.
         if (mode == Display::grid) return ++pollsOfGrid > 5;  // settles on the sixth look
         return mode != Display::twoGroup;                       // never settles
       },
       [&](Display mode) { events.push_back("unsettled " + DisplayModeTour::nameOf(mode)); }},
      10s);
  tour.start();
  scheduler.advance(2s);  // compose and focus settle at their dwell
  EXPECT_EQ(events.back(), "set grid");
  // One look at the end of the dwell and four polls make five, which is one short of the sixth
  // that settles the grid.
  scheduler.advance(1s + 4 * DisplayModeTour::kSettlePoll);
  EXPECT_EQ(events.back(), "set grid") << "the grid's picture is not there yet";
  scheduler.advance(DisplayModeTour::kSettlePoll);
  EXPECT_EQ(events.back(), "set presentation");
  // Long enough for the remaining dwells and for twoGroup to use up its whole bound; reaching
  // "finished" shows that one unsettled mode does not stop the tour.
  scheduler.advance(60s);
  EXPECT_EQ(events.back(), "finished");
  const auto twoGroup = std::find(events.begin(), events.end(), "unsettled twoGroup");
  ASSERT_NE(twoGroup, events.end());
  // "finished" is the last event, so an entry after the one found is sure to exist.
  EXPECT_EQ(*(twoGroup + 1), "photo twoGroup") << "photographed as it is, then the walk goes on";
}

}  // namespace
