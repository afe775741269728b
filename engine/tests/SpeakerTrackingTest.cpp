// Speaker tracking over frames on a manual clock: voice windows, stickiness, highlight and
// clear times, and the manual list.

#include <vector>

#include "LayoutTestSupport.h"

namespace {

class SpeakerTrackingTest : public LayoutHandlerTest {
 protected:
  void SetUp() override {
    LayoutHandlerTest::SetUp();
    InitPanorama360();
    handler_.EnableBeamforming(true);
  }
  // One compose frame, which keeps the speaker list current.
  void Frame(const std::vector<rect>& people, bool voice, int angle = 0) {
    handler_.SetRects(people, {});
    handler_.AddVoiceAngle(voice, angle);
    handler_.DoBufferLayout_ROIPairs();
  }
  std::vector<int> SpeakerIds() const {
    std::vector<int> ids;
    for (const time_rect& e : handler_.frame().speakers.speakers()) ids.push_back(e.rect.id);
    return ids;
  }
};

struct VoiceWindowCase {
  const char* name;
  bool is_360;
  int width;
  int angle;
  rect expected;  // synthetic window: nobody there
};

class VoiceWindowTest : public LayoutHandlerTest, public ::testing::WithParamInterface<VoiceWindowCase> {};

TEST_P(VoiceWindowTest, NobodyInTheWindowGivesTheSyntheticRect) {
  const VoiceWindowCase& c = GetParam();
  handler_.Init(c.is_360, c.width, 640, 1920, 1080, 1920, 320, false);
  handler_.DoBufferLayout_ROIPairs();
  const rect r = handler_.frame().speakers.GetRectFromVoicePosition(c.angle, {});
  ExpectRect(r, c.expected.x, c.expected.y, c.expected.width, c.expected.height, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, VoiceWindowTest,
    ::testing::Values(
        // x 1920, outer half-width 160.
        VoiceWindowCase{"straight_ahead", true, 3840, 0, {1760, 0, 320, 640, -1}},
        VoiceWindowCase{"left_30", true, 3840, 30, {1440, 0, 320, 640, -1}},
        // x 10: the window starts before the seam and wraps to its far side.
        VoiceWindowCase{"across_seam", true, 3840, 179, {3690, 0, 320, 640, -1}},
        // Outside one turn: 200 is -160 (x 3626), -200 is 160 (x 213).
        VoiceWindowCase{"beyond_half_turn", true, 3840, 200, {3466, 0, 320, 640, -1}},
        VoiceWindowCase{"beyond_minus_half_turn", true, 3840, -200, {53, 0, 320, 640, -1}},
        // 180-degree camera: x 0, cut at the left edge.
        VoiceWindowCase{"camera_left_edge", false, 1920, 90, {0, 0, 160, 640, -1}},
        VoiceWindowCase{"camera_right_edge", false, 1920, -90, {1760, 0, 160, 640, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpeakerTrackingTest, DirectionBeyondHalfTurnPicksThePersonActuallyThere) {
  // -200 degrees is 160: x 213. The person centred at 220 is 7 px away, the one at 20 is 193.
  const std::vector<rect> people{{0, 0, 40, 300, 1}, {200, 0, 40, 300, 2}};
  EXPECT_EQ(handler_.frame().speakers.GetRectFromVoicePosition(-200, people).id, 2);
  EXPECT_EQ(handler_.frame().speakers.GetRectFromVoicePosition(160, people).id, 2);
}

TEST_F(SpeakerTrackingTest, PreviousSpeakerKeepsTheVoiceWithinFiveDegrees) {
  // A centred at 1900, B at 1980. Angle -5 points at x 1973, angle 0 at x 1920.
  const std::vector<rect> people{{1880, 0, 40, 300, 1}, {1960, 0, 40, 300, 2}};
  Frame(people, true, 0);
  EXPECT_EQ(handler_.frame().speakers.last_speaker_id(), 1);  // closer centre, nobody spoke before

  Frame(people, true, -5);
  EXPECT_EQ(handler_.frame().speakers.last_speaker_id(), 2);
  Frame(people, true, 0);
  EXPECT_EQ(handler_.frame().speakers.last_speaker_id(), 2);  // A is closer, but B sits in the inner window

  // Equal distances keep the earlier rect of the list.
  const std::vector<rect> even{{1880, 0, 40, 300, 7}, {1920, 0, 40, 300, 8}};
  handler_.EnableBeamforming(false);
  Frame(even, false);
  handler_.EnableBeamforming(true);
  Frame(even, true, 0);
  EXPECT_EQ(handler_.frame().speakers.last_speaker_id(), 7);
}

TEST_F(SpeakerTrackingTest, HighlightLastsUnderTheLimitAndEntriesClearAfterTheClearTime) {
  const std::vector<rect> people{{1880, 0, 80, 300, 1}, {100, 0, 80, 300, 2}};
  Frame(people, true, 0);
  ASSERT_EQ(SpeakerIds(), std::vector<int>{1});
  EXPECT_TRUE(handler_.frame().speakers.speakers()[0].highlight);

  clock_.Advance(999);
  Frame(people, false);
  EXPECT_TRUE(handler_.frame().speakers.speakers()[0].highlight);
  // The speaker's cell is framed; the other person's cell is not.
  auto pairs = DisplayPairs(1);
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[1].tag_id, 2);
  EXPECT_EQ(pairs[1].edge_flags, 0u);
  EXPECT_EQ(pairs[2].tag_id, 1);
  EXPECT_EQ(pairs[2].edge_flags, 15u);

  clock_.Advance(1);
  Frame(people, false);
  EXPECT_FALSE(handler_.frame().speakers.speakers()[0].highlight);
  EXPECT_EQ(DisplayPairs(1)[2].edge_flags, 0u);

  clock_.Advance(500);  // idle exactly 1500 ms
  handler_.frame().speakers.RemoveIdleSpeaker(1500);
  EXPECT_EQ(SpeakerIds(), std::vector<int>{1});
  clock_.Advance(1);
  handler_.frame().speakers.RemoveIdleSpeaker(1500);
  EXPECT_TRUE(handler_.frame().speakers.speakers().empty());
}

TEST_F(SpeakerTrackingTest, ListFollowsThePeoplePresentAndBeamformingResetsIt) {
  const rect a{1880, 0, 80, 300, 1}, b{1000, 0, 80, 300, 2};
  Frame({a, b}, true, 0);
  clock_.Advance(100);
  Frame({a, b}, true, 90);  // x 960: b
  EXPECT_EQ(SpeakerIds(), (std::vector<int>{2, 1}));  // most recent first

  rect moved = b;
  moved.x = 1010;
  Frame({a, moved}, false);
  EXPECT_FLOAT_EQ(handler_.frame().speakers.speakers()[0].rect.x, 1010.0f);  // entries take the new rect

  Frame({moved}, false);  // a walked out
  EXPECT_EQ(SpeakerIds(), std::vector<int>{2});

  handler_.EnableBeamforming(false);
  Frame({moved}, true, 90);
  EXPECT_TRUE(handler_.frame().speakers.speakers().empty());
  EXPECT_EQ(handler_.frame().speakers.last_speaker_id(), -1);
  EXPECT_EQ(handler_.frame().speakers.UpdateSpeakers(true).id, -1);
}

TEST_F(SpeakerTrackingTest, MostIdleEntryDropsAndTheOthersBecomeRecent) {
  const std::vector<rect> people{{1880, 0, 80, 300, 1}, {940, 0, 40, 300, 2}, {2860, 0, 40, 300, 3}};
  Frame(people, true, 0);    // 1 at t
  clock_.Advance(100);
  Frame(people, true, 90);   // 2 at t + 100
  clock_.Advance(100);
  Frame(people, true, -90);  // 3 at t + 200
  ASSERT_EQ(SpeakerIds(), (std::vector<int>{3, 2, 1}));

  clock_.Advance(1500);  // 1 is idle 1700 ms
  handler_.frame().speakers.RemoveIdleSpeakerAndReduceIdleTimeOfOthers(1500, true);
  ASSERT_EQ(SpeakerIds(), (std::vector<int>{3, 2}));
  const int64_t now = clock_.NowMs();
  EXPECT_EQ(handler_.frame().speakers.speakers()[0].last_active, now);
  EXPECT_EQ(handler_.frame().speakers.speakers()[1].last_active, now - 1);
  EXPECT_FALSE(handler_.frame().speakers.speakers()[0].highlight);

  handler_.frame().speakers.RemoveIdleSpeakerAndReduceIdleTimeOfOthers(1500, false);  // nobody idle too long now
  EXPECT_EQ(SpeakerIds(), (std::vector<int>{3, 2}));
}

TEST_F(SpeakerTrackingTest, ManualAndSpeakerListsMergeByIdleTime) {
  const std::vector<rect> people{{1880, 0, 80, 300, 1}, {940, 0, 40, 300, 2}, {2860, 0, 40, 300, 3}};
  Frame(people, false);
  clock_.Advance(100);
  handler_.SetManualRect(3);
  Frame(people, true, 0);  // speaker 1 and manual 3 at t + 100
  EXPECT_EQ(handler_.frame().speakers.UpdateManualRects().id, 3);
  clock_.Advance(100);
  Frame(people, true, 90);  // speaker 2 at t + 200
  clock_.Advance(100);
  Frame(people, false);

  std::vector<time_rect> merged;
  time_rect manual, speaker;
  handler_.frame().speakers.UpdateManualRectsAndSpeakerRects(true, false, merged, &manual, &speaker);
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0].rect.id, 2);  // idle 100
  EXPECT_EQ(merged[1].rect.id, 1);  // idle 200: a tie goes to the speaker
  EXPECT_EQ(merged[2].rect.id, 3);  // idle 200
  EXPECT_EQ(manual.rect.id, -1);    // no manual choice in this frame
  EXPECT_EQ(speaker.rect.id, -1);

  // Choosing the same rect again refreshes it and says so; a chosen rect that leaves is dropped.
  handler_.SetManualRect(3);
  Frame(people, false);
  EXPECT_EQ(handler_.frame().speakers.UpdateManualRects().id, 3);
  EXPECT_TRUE(sink_.Contains("[Manual Rect] Manual rect is not a new rect.\n"));
  EXPECT_EQ(handler_.frame().speakers.manual_rects()[0].idle_ms, 0);
  Frame({people[0]}, false);
  handler_.frame().speakers.UpdateManualRects();
  EXPECT_TRUE(handler_.frame().speakers.manual_rects().empty());

  // A person both chosen and heard appears once, highlighted.
  handler_.SetManualRect(1);
  Frame({people[0]}, true, 0);
  handler_.frame().speakers.UpdateManualRects();
  merged.clear();
  handler_.frame().speakers.UpdateManualRectsAndSpeakerRects(true, true, merged, nullptr, nullptr);
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_TRUE(merged[0].highlight);
}

TEST_F(SpeakerTrackingTest, LowPriorityIdIsChosenOnlyWhenNobodyElseIs) {
  Frame({}, false);
  const std::vector<rect> people{{1880, 0, 80, 300, 1}, {1990, 0, 80, 300, 2}};
  EXPECT_EQ(handler_.frame().speakers.GetRectFromVoicePositionWithLowPriorityId(0, people, 1).id, 2);
  EXPECT_EQ(handler_.frame().speakers.GetRectFromVoicePositionWithLowPriorityId(0, {people[0]}, 1).id, 1);
  EXPECT_EQ(handler_.frame().speakers.GetRectFromVoicePositionWithLowPriorityId(90, {people[0]}, 1).id, -1);
}

}  // namespace
