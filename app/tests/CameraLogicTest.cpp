/*
 * Checks the camera code's plain logic with no camera or vision service: frame thinning, direction
 * voting, the one-at-a-time command queue, and the conversions of sizes, rectangles, settings and
 * raw values. Thinning, voting and the queue carry state from call to call, so a test's calls must
 * keep their order and a new scenario starts with a new object. For the queue, a rig records what
 * is sent and holds each completion back until the test runs it, which decides what is still in
 * flight when the next value arrives.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Manager/CameraManagerTypes.h"
#include "Manager/DoaVoting.h"
#include "Manager/EngineSettingConversion.h"
#include "Manager/FrameThinning.h"
#include "Manager/UVCCommandQueue.h"

using ::testing::ElementsAre;

namespace {

// ---- Thinning ----

std::vector<int> DroppedOver(FrameThinning& thinning, int level, int frames, bool accumulate = true) {
  std::vector<int> dropped;
  for (int i = 0; i < frames; ++i) {
    // Read before onFrame moves the counter on, so the list holds each frame's own number and the
    // first drop at level 1 appears as 0.
    const auto sn = thinning.frameSN();
    if (thinning.onFrame(level, accumulate).drop) dropped.push_back(static_cast<int>(sn));
  }
  return dropped;
}

// Level 1 drops one frame in five, 6 of 30, and level 2 drops half. Level 3 has no rate of its
// own, so its result depends on the thirty frames run before it: 15 after level 2, none after
// level 0.
TEST(FrameThinningTest, LevelsDropTheirShareOfEveryThirtyFrames) {
  FrameThinning one;
  EXPECT_THAT(DroppedOver(one, 1, 30), ElementsAre(0, 5, 10, 15, 20, 25));
  FrameThinning two;
  EXPECT_EQ(DroppedOver(two, 2, 30).size(), 15u);
  FrameThinning twoThenThree;
  DroppedOver(twoThenThree, 2, 30);
  EXPECT_EQ(DroppedOver(twoThenThree, 3, 30).size(), 15u);  // level 3 keeps the last rate
  FrameThinning zeroThenThree;
  DroppedOver(zeroThenThree, 0, 30);
  EXPECT_TRUE(DroppedOver(zeroThenThree, 3, 30).empty());
}

TEST(FrameThinningTest, AccumulatedDetectionFollowsLevelsZeroAndThree) {
  struct Case {
    int level;
    bool on;
    // Empty when the level asks for no change. Levels 0 and below ask for true only if detection
    // is off, and level 3 asks for false only if it is on.
    std::optional<bool> call;
  };
  for (const Case& c : {Case{0, true, std::nullopt}, Case{0, false, true}, Case{-1, false, true},
                        Case{3, true, false}, Case{3, false, std::nullopt}, Case{1, false, std::nullopt},
                        Case{2, true, std::nullopt}}) {
    FrameThinning thinning;
    EXPECT_EQ(thinning.onFrame(c.level, c.on).setAccumulateDetection, c.call) << c.level << " " << c.on;
  }
}

// ---- Direction voting ----

TEST(DoaVotingTest, FlippingWithoutVoting) {
  DoaVoting voting;
  const DoaVoting::Settings flip{true, false, 0};
  // Flipping mirrors the angle as 360 - 90 = 270, but 0 stays 0 and does not become 360.
  EXPECT_EQ(voting.handle(90, true, flip), (DoaVoting::Angle{270, true}));
  EXPECT_EQ(voting.handle(0, false, flip), (DoaVoting::Angle{0, false}));
  EXPECT_EQ(voting.handle(90, true, {}), (DoaVoting::Angle{90, true}));
}

TEST(DoaVotingTest, TenReadingsElectARegionWithEnoughVotes) {
  DoaVoting voting;
  const DoaVoting::Settings vote{false, true, 5};
  std::vector<DoaVoting::Angle> out;
  for (int i = 0; i < 7; ++i) out.push_back(voting.handle(90, true, vote));
  for (int i = 0; i < 3; ++i) out.push_back(voting.handle(270, true, vote));
  // A region is ten degrees wide, so the seven readings of 90 vote for region 9 and pass the
  // minimum of 5. The tenth reading, 270, triggers the election and then lies outside the winner,
  // so its flag turns false.
  EXPECT_EQ(voting.lastAngleRegion(), 9);
  EXPECT_EQ(out.back(), (DoaVoting::Angle{270, false}));
  EXPECT_EQ(voting.handle(92, true, vote), (DoaVoting::Angle{92, true}));
  EXPECT_EQ(voting.handle(0, false, vote), (DoaVoting::Angle{0, false}));  // not counted
  // The election emptied the counts; since then only 92 has been counted.
  EXPECT_EQ(voting.speakerStatisticsCount(), 1);
}

TEST(DoaVotingTest, TooFewVotesKeepThePreviousRegionAndRegionsRoundHalvesAway) {
  DoaVoting voting;
  const DoaVoting::Settings vote{true, true, 8};
  for (int i = 0; i < 7; ++i) voting.handle(90, true, vote);
  for (int i = 0; i < 3; ++i) voting.handle(270, true, vote);
  // Seven votes miss the minimum of 8, so the starting region 0 stays elected.
  EXPECT_EQ(voting.lastAngleRegion(), 0);
  EXPECT_EQ(voting.handle(4, true, vote), (DoaVoting::Angle{356, true}));  // region 0, flipped
  // 35.5 rounds up to 36, which is not wrapped back to 0; 35.4 gives 35 and 0.5 gives 1.
  EXPECT_EQ(DoaVoting::RegionOf(355), 36);
  EXPECT_EQ(DoaVoting::RegionOf(354), 35);
  EXPECT_EQ(DoaVoting::RegionOf(5), 1);
}

// ---- Command queue ----

struct QueueRig {
  std::vector<std::pair<UVCMode, float>> sent;
  std::vector<std::function<void()>> done;
  // Declared after the two vectors because its callback fills them. The callback holds this, so a
  // rig must stay where it was built.
  UVCCommandQueue queue{[this](const UVCEvent& e, std::function<void()> d) {
    sent.emplace_back(e.mode, e.value);
    done.push_back(std::move(d));
  }};
  std::vector<float> Values() const {
    std::vector<float> v;
    for (const auto& e : queue.uvcQueue()) v.push_back(e.value);
    return v;
  }
  void Finish() {
    // Taken out of the list before it runs, since completing one command can send the next, which
    // appends to the same list.
    auto d = done.front();
    done.erase(done.begin());
    d();
  }
};

TEST(UVCCommandQueueTest, TheNewestWaitingValueWinsAndTheOneInFlightStays) {
  QueueRig rig;
  rig.queue.enqueueUVCEvent(UVCMode::brightness, 0.5f);
  rig.queue.enqueueUVCEvent(UVCMode::brightness, 0.6f);
  rig.queue.enqueueUVCEvent(UVCMode::brightness, 0.7f);
  // 0.5 is already being sent and can't be changed; 0.7 took the place of the waiting 0.6.
  EXPECT_THAT(rig.Values(), ElementsAre(0.5f, 0.7f));
  rig.Finish();
  rig.Finish();
  EXPECT_THAT(rig.sent, ElementsAre(std::pair{UVCMode::brightness, 0.5f}, std::pair{UVCMode::brightness, 0.7f}));
  EXPECT_TRUE(rig.queue.uvcQueue().empty());
  EXPECT_FALSE(rig.queue.inCheckUVCProcess());
}

TEST(UVCCommandQueueTest, RepeatsAreDroppedAndOtherModesWaitTheirTurn) {
  QueueRig rig;
  rig.queue.enqueueUVCEvent(UVCMode::brightness, 0.5f);
  rig.queue.enqueueUVCEvent(UVCMode::brightness, 0.5f);
  EXPECT_THAT(rig.Values(), ElementsAre(0.5f));
  rig.queue.enqueueUVCEvent(UVCMode::flicker, 2);
  rig.queue.enqueueUVCEvent(UVCMode::brightness, 0.6f);
  // The new brightness goes behind flicker: the only brightness ahead of it is in flight, and that
  // one is not replaced.
  EXPECT_THAT(rig.Values(), ElementsAre(0.5f, 2.0f, 0.6f));
  EXPECT_EQ(rig.sent.size(), 1u);  // one transfer at a time
  rig.Finish();
  EXPECT_EQ(rig.sent.back(), (std::pair{UVCMode::flicker, 2.0f}));
  rig.done.front()();
  rig.done.front()();  // a second call of the same completion changes nothing
  EXPECT_THAT(rig.Values(), ElementsAre(0.6f));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  rig.queue.enqueueUVCEvent(UVCMode::gamma, nan);
  rig.queue.enqueueUVCEvent(UVCMode::gamma, nan);  // NaN differs from NaN: the waiting one is replaced
  // 0.6 in flight plus a single NaN waiting.
  EXPECT_EQ(rig.queue.uvcQueue().size(), 2u);
}

// ---- Geometry and conversions ----

TEST(CameraGeometryTest, ControlResolutionFromTheCamerasAspect) {
  EXPECT_EQ(ControlResolutionFor(3840, 1920), (ControlResolution{1280, 640}));
  EXPECT_EQ(ControlResolutionFor(4992, 1248), (ControlResolution{1280, 320}));
  EXPECT_EQ(ControlResolutionFor(1920, 1080), (ControlResolution{1280, 720}));
  // The width is fixed at 1280 and the height follows the aspect: 1280 * 333 / 1000 = 426.24, cut
  // to 426. A camera without a size gets 1280 x 720.
  EXPECT_EQ(ControlResolutionFor(1000, 333), (ControlResolution{1280, 426}));
  EXPECT_EQ(ControlResolutionFor(1000, 335), (ControlResolution{1280, 428}));  // 428.8, already even
  EXPECT_EQ(ControlResolutionFor(0, 0), (ControlResolution{1280, 720}));
}

TEST(CameraGeometryTest, RectanglesFromFractionsAreSixteenByNineAndClipped) {
  struct Case {
    FocusRect r;
    PixelRect expected;
  };
  // The height comes from the width and is centred on the fractions' middle. In the first case
  // 1920 * 0.5625 = 1080, and the middle 960 less 540 gives y = 420. A negative start moves to 0
  // with the size kept, while an overrun at the far edge is cut: 3840 - 2880 = 960. NaN gives the
  // default rectangle.
  for (const Case& c : {Case{{0.25, 0.25, 0.5, 0.5}, {960, 420, 1920, 1080}},
                        Case{{0.75, 0, 0.5, 0.1}, {2880, 0, 960, 1080}},
                        Case{{0.1, 0.9, 0.2, 0.2}, {384, 1704, 768, 216}},
                        Case{{-0.1, 0.4, 0.2, 0.2}, {0, 744, 768, 432}},
                        Case{{NAN, 0.4, 0.2, 0.2}, RectFromFractions(FocusRect::defaultRect(), 3840, 1920, 0.5625)}}) {
    EXPECT_EQ(RectFromFractions(c.r, 3840, 1920, 0.5625), c.expected) << c.r.x << "," << c.r.y;
  }
}

TEST(CameraGeometryTest, SettingsThatDoNotFitAreHeldWithOneWarningEach) {
  std::vector<std::string> warnings;
  EngineSettingConversion to([&](const std::string& w) { warnings.push_back(w); });
  EXPECT_EQ(to.toInt32(42, "a"), 42);
  EXPECT_EQ(to.toInt32(std::int64_t{1} << 40, "transition_frame_count"), std::numeric_limits<int>::max());
  EXPECT_EQ(to.toInt32(-(std::int64_t{1} << 40), "b"), std::numeric_limits<int>::min());
  EXPECT_EQ(to.toUInt32(-5, "auto_fit_rect_width_pixels"), 0u);
  EXPECT_EQ(to.toFloat(0.25, "c"), 0.25f);
  EXPECT_EQ(to.toFloat(std::nan(""), "detect_conf_threshold", 0.6f), 0.6f);
  EXPECT_EQ(to.toFloat(1e300, "d"), std::numeric_limits<float>::max());
  // The five values that don't fit warn once each; 42 and 0.25 pass silently. It asserts because
  // the next line indexes the list.
  ASSERT_EQ(warnings.size(), 5u);
  EXPECT_NE(warnings[0].find("transition_frame_count"), std::string::npos);
}

TEST(CameraTypesTest, RawValuesMapExactly) {
  EXPECT_EQ(DisplayFromRawValue(91), Display::audioFit);
  EXPECT_EQ(DisplayFromRawValue(19), std::nullopt);
  EXPECT_EQ(DisplayFromRawValue(89), std::nullopt);
  EXPECT_EQ(DisplayName(Display::bodyFit), "bodyFit");
  EXPECT_EQ(UVCModeFromRawValue(10), std::nullopt);
  EXPECT_EQ(UVCModeFromRawValue(9), UVCMode::fov);
  EXPECT_EQ(FlickerModeFrom(2), FlickerMode::sixty);
  EXPECT_EQ(FlickerModeFrom(7), FlickerMode::automatic);
  EXPECT_EQ(FlickerModeFrom(5), FlickerMode::automatic);
  // The value is the position in the range, (0 + 64) / 128 = 0.5. An empty range gives a disabled
  // control with value 0 instead of a division by zero.
  EXPECT_EQ(NormalisedControl(0, -64, 64, true), (RangedControl{true, 2.0f, -2.0f, 0.5f}));
  EXPECT_EQ(NormalisedControl(0, 0, 0, false), (RangedControl{false, 0, 0, 0}));
}

}  // namespace
