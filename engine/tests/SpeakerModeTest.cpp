// Speaker mode over frame sequences on a manual clock: geometry with and without the banner,
// the precedence of pin, manual choice, shown speaker and voice, the hold, the glide, the slide
// with its direction and length, the minimum view time and the name-tag bits.

#include <cmath>
#include <limits>
#include <vector>

#include "LayoutTestSupport.h"

namespace {

constexpr int kWithBanner = 5;
constexpr int kFullFrame = 9;

class SpeakerModeTest : public LayoutHandlerTest {
 protected:
  void SetUp() override {
    LayoutHandlerTest::SetUp();
    InitPanorama360();
    handler_.SetDisplayMode(kFullFrame);
    handler_.EnableBeamforming(true);
  }
  std::vector<roi_pair> Frame(const std::vector<rect>& people, int angle = kNoVoice, int manual = -1) {
    handler_.SetRects(people, {});
    handler_.AddVoiceAngle(angle != kNoVoice, angle);
    if (manual != -1) handler_.SetManualRect(manual);
    handler_.DoBufferLayout_ROIPairs();
    return DisplayPairs(1);
  }
  int ShownId() const { return handler_.modes().speaker.speaker_shown_view().id; }
  // Back to nothing shown.
  void RestartMode() {
    const int mode = handler_.GetDisplayMode();
    handler_.SetDisplayMode(0);
    Frame({});
    handler_.SetDisplayMode(mode);
  }

  static constexpr int kNoVoice = 1000;
  // A and C stand close (their views overlap); B is across the room. Full-frame views are
  // 1137.8 x 640: A's from x 430, B's from 2330, C's from 830.
  const rect A{900, 100, 200, 400, 3}, B{2800, 100, 200, 400, 5}, C{1300, 100, 200, 400, 7};
  static constexpr int kAtA = 86, kAtB = -92, kAtC = 49;
  const std::vector<rect> everybody{A, B, C};
};

struct GeometryCase {
  const char* name;
  int width, height, mode;
  rect speaker_dst;
  bool banner;
  rect banner_dst;
};

class SpeakerGeometryTest : public SpeakerModeTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(SpeakerGeometryTest, SpeakerViewFillsItsAreaAboveTheBanner) {
  const GeometryCase& c = GetParam();
  handler_.Init(true, c.width, c.height, 1920, 1080, 1920, 320, false);
  handler_.SetDisplayMode(c.mode);
  // People but no voice: the lowest id is shown first.
  const auto pairs = Frame({B, A, C});
  ASSERT_EQ(pairs.size(), c.banner ? 2u : 1u);
  const roi_pair& view = pairs[0];
  ExpectRect(view.dst_rect, c.speaker_dst.x, c.speaker_dst.y, c.speaker_dst.width, c.speaker_dst.height, -1);
  EXPECT_EQ(view.src_rect.id, 3);
  EXPECT_EQ(view.tag_id, 3);
  EXPECT_FLOAT_EQ(view.src_rect.height, static_cast<float>(c.height));  // at least the minimum height
  EXPECT_EQ(view.icon_flags, 0u);
  EXPECT_EQ(view.type, -1);
  if (c.banner) {
    ExpectRect(pairs[1].src_rect, 0, 0, static_cast<float>(c.width), static_cast<float>(c.height), -1);
    ExpectRect(pairs[1].dst_rect, c.banner_dst.x, c.banner_dst.y, c.banner_dst.width, c.banner_dst.height, -1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Panoramas, SpeakerGeometryTest,
    ::testing::Values(
        // banner_y = 1080 - 320 = 760; the view gets (0, 0, 1920, 750).
        GeometryCase{"panorama_with_banner", 3840, 640, kWithBanner, {0, 0, 1920, 750, -1}, true,
                     {0, 760, 1920, 320, -1}},
        // The fitted view (scale 1.6874999) is fitted once more when emitted; centring takes a
        // sliver off its height, which the even rounding makes 2 rows.
        GeometryCase{"panorama_full_frame", 3840, 640, kFullFrame, {0, 0, 1920, 1078, -1}, false, {}},
        // Camera size: banner 480 high at y 600, gap 8.
        GeometryCase{"camera_with_banner", 4992, 1248, kWithBanner, {0, 0, 1920, 592, -1}, true,
                     {0, 600, 1920, 480, -1}},
        GeometryCase{"camera_full_frame", 4992, 1248, kFullFrame, {0, 0, 1920, 1080, -1}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpeakerModeTest, NobodyShowsTheLogoOrNothing) {
  EXPECT_TRUE(Frame({}).empty());
  handler_.SetDisplayMode(kWithBanner);
  ASSERT_EQ(Frame({}).size(), 1u);  // the banner alone
  ASSERT_TRUE(handler_.SetDefaultLogo(CORVALLE_DATA_DIR "/fixtures/astronaut.png"));
  Frame({});
  const auto logo = DisplayPairs(2);
  ASSERT_EQ(logo.size(), 1u);
  EXPECT_LE(logo[0].dst_rect.y + logo[0].dst_rect.height, 750.0f);
}

TEST_F(SpeakerModeTest, FirstPinnedPersonWinsWhoeverSpeaks) {
  const int pins[] = {7, 3};
  handler_.SetPinIds(2, pins);
  for (int i = 0; i < 5; ++i) {
    const auto pairs = Frame(everybody, kAtB);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].src_rect.id, 7);
    EXPECT_EQ(pairs[0].icon_flags, kIconPin);
    clock_.Advance(400);
  }
  // A mode change forgets the view: without pins the lowest id comes first again.
  handler_.SetPinIds(0, nullptr);
  RestartMode();
  Frame(everybody);
  EXPECT_EQ(ShownId(), 3);
}

TEST_F(SpeakerModeTest, SpeakerStaysUntilHeHasBeenSilentForTheClearTime) {
  handler_.SetTransitionAnimationFrameNumber(1);
  Frame(everybody, kAtA);
  EXPECT_EQ(ShownId(), 3);
  for (int t = 100; t <= 1500; t += 100) {
    clock_.Set(100000 + t);
    Frame(everybody, kAtB);
    EXPECT_EQ(ShownId(), 3) << t;  // A idle at most 1500 ms: still in the speaker list
  }
  clock_.Set(101501);
  const auto pairs = Frame(everybody, kAtB);
  EXPECT_EQ(ShownId(), 5);
  ASSERT_EQ(pairs.size(), 2u);  // a one-frame slide: the old view at width 0, the new one whole
  EXPECT_FLOAT_EQ(pairs[0].dst_rect.width, 0.0f);
  ExpectRect(pairs[1].dst_rect, 0, 0, 1920, 1078, -1);
  EXPECT_EQ(pairs[1].src_rect.id, 5);
}

TEST_F(SpeakerModeTest, ManualChoiceHoldsUntilTheVoiceMayTakeOverAgain) {
  handler_.SetTransitionAnimationFrameNumber(1);
  Frame(everybody, kAtA);
  clock_.Set(100400);
  Frame(everybody, kAtA);  // confirms A
  clock_.Set(100500);
  Frame(everybody, kAtA, 5);
  EXPECT_EQ(ShownId(), 5);
  for (int t = 600; t <= 1900; t += 100) {
    clock_.Set(100000 + t);
    Frame(everybody, kAtA);
    EXPECT_EQ(ShownId(), 5) << t;
  }
  clock_.Set(101901);  // the clear time has passed since A was last confirmed
  Frame(everybody, kAtA);
  EXPECT_EQ(ShownId(), 3);
}

TEST_F(SpeakerModeTest, PersonWhoLeavesIsReplacedByTheNearestOrKeptWithTheVoice) {
  // Beamforming on: the view stays on where he was.
  const roi_pair before = Frame({A, B})[0];
  clock_.Advance(400);
  const auto kept = Frame({B});
  ASSERT_EQ(kept.size(), 1u);
  ExpectRect(kept[0].src_rect, before.src_rect.x, before.src_rect.y, before.src_rect.width, before.src_rect.height, 3);

  // Beamforming off: the person nearest to him, around the ring on a 360 panorama.
  handler_.EnableBeamforming(false);
  struct Case {
    rect shown;
    std::vector<rect> others;
    int expected;
  };
  const std::vector<Case> cases{
      {A, {B, C}, 7},                                                          // 400 against 1900
      {{3700, 100, 200, 400, 9}, {{0, 100, 200, 400, 11}, {3000, 100, 200, 400, 13}}, 11},  // 140 across the seam
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    RestartMode();
    std::vector<rect> all = c.others;
    all.insert(all.begin(), c.shown);
    handler_.SetPinIds(1, &c.shown.id);
    Frame(all);
    handler_.SetPinIds(0, nullptr);
    ASSERT_EQ(ShownId(), c.shown.id);
    clock_.Advance(400);
    Frame(c.others);
    // Sliding or gliding, the view now belongs to the nearest person.
    for (int i = 0; i < 12; ++i) Frame(c.others);
    EXPECT_EQ(ShownId(), c.expected);
  }
}

TEST_F(SpeakerModeTest, SmallMovesAreHeldWithAGrowingToleranceLargerOnesGlide) {
  handler_.EnableBeamforming(false);
  auto a_at = [&](float x) { return std::vector<rect>{{x, 100, 200, 400, 3}}; };
  Frame(a_at(900));
  clock_.Advance(400);  // past the minimum view time, which follows the person as he is
  for (int i = 0; i < 6; ++i) Frame(a_at(900));  // held: tolerance 20 -> 26
  const roi_pair held = Frame(a_at(925))[0];     // 25 < 26
  EXPECT_FLOAT_EQ(handler_.modes().speaker.speaker_shown_view().x, 900.0f);
  EXPECT_FLOAT_EQ(held.src_rect.x, 430.0f);
  const auto glide = Frame(a_at(955));  // 55: one fifth of the way
  ASSERT_EQ(glide.size(), 1u);
  EXPECT_FLOAT_EQ(handler_.modes().speaker.speaker_shown_view().x, 911.0f);
  EXPECT_EQ(ShownId(), 3);
}

TEST_F(SpeakerModeTest, NewPersonSlidesInOverTheTransitionFrames) {
  Frame(everybody, kAtA);
  clock_.Advance(400);
  const int before = CountLines("Skip roi");
  for (int k = 1; k <= 10; ++k) {
    SCOPED_TRACE(k);
    // The manual choice starts the slide; later candidates are not looked at while it runs.
    const auto pairs = Frame(everybody, kAtA, k == 1 ? 5 : k == 5 ? 7 : -1);
    ASSERT_EQ(pairs.size(), 2u);
    const float p = static_cast<float>(k) / 10.0f;
    const roi_pair& old_view = pairs[0];
    const roi_pair& new_view = pairs[1];
    EXPECT_EQ(new_view.src_rect.id, 5);
    // B is to the right: the old view loses its left part, the new one enters from the right.
    EXPECT_NEAR(old_view.src_rect.width, 1137.78f * (1.0f - p), 1.0f);
    EXPECT_NEAR(old_view.dst_rect.width, 1920.0f * (1.0f - p), 2.0f);
    EXPECT_FLOAT_EQ(old_view.dst_rect.x, 0.0f);
    EXPECT_NEAR(new_view.src_rect.width, 1137.78f * p, 1.0f);
    EXPECT_NEAR(new_view.dst_rect.x, 1920.0f * (1.0f - p), 2.0f);
    EXPECT_NEAR(new_view.dst_rect.width, 1920.0f * p, 2.0f);
  }
  // The last frame's old view is empty; the fit chain reports it and passes it on.
  EXPECT_GT(CountLines("Skip roi"), before);
  EXPECT_EQ(ShownId(), 5);
  const auto after = Frame(everybody, kAtA);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].src_rect.id, 5);
  ExpectRect(after[0].dst_rect, 0, 0, 1920, 1078, -1);
}

TEST_F(SpeakerModeTest, ChangingTheSlideLengthMidwayJumpsToItsLastFrame) {
  Frame(everybody, kAtA);
  clock_.Advance(400);
  ASSERT_EQ(Frame(everybody, kAtA, 5).size(), 2u);  // frame 1 of 10
  handler_.SetTransitionAnimationFrameNumber(4);
  const auto last = Frame(everybody, kAtA);
  ASSERT_EQ(last.size(), 2u);
  EXPECT_FLOAT_EQ(last[0].dst_rect.width, 0.0f);
  EXPECT_EQ(ShownId(), 5);
  EXPECT_EQ(Frame(everybody, kAtA).size(), 1u);
}

struct DirectionCase {
  const char* name;
  float a_x;
  bool from_left;
};

class SlideDirectionTest : public SpeakerModeTest, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(SlideDirectionTest, NewViewComesTheShorterWayRoundTheRing) {
  const rect a{GetParam().a_x, 100, 200, 400, 3};
  Frame({a, B});
  clock_.Advance(400);
  const auto pairs = Frame({a, B}, kNoVoice, 5);
  ASSERT_EQ(pairs.size(), 2u);
  const roi_pair& old_view = pairs[0];
  const roi_pair& new_view = pairs[1];
  if (GetParam().from_left) {
    EXPECT_FLOAT_EQ(new_view.dst_rect.x, 0.0f);
    EXPECT_NEAR(new_view.dst_rect.width, 192.0f, 2.0f);
    EXPECT_NEAR(old_view.dst_rect.x, 192.0f, 2.0f);
  } else {
    EXPECT_NEAR(new_view.dst_rect.x, 1728.0f, 2.0f);
    EXPECT_FLOAT_EQ(old_view.dst_rect.x, 0.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ring, SlideDirectionTest,
    ::testing::Values(
        // View centres 999 and 2899: 1900 apart, B is to the right.
        DirectionCase{"to_the_right", 900, false},
        // 799 and 2899: 2100 apart, more than half the ring, so B comes across the seam.
        DirectionCase{"across_the_seam", 700, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpeakerModeTest, OverlappingViewsGlideUnlessEveryChangeSlides) {
  Frame(everybody, kAtA);
  clock_.Advance(400);
  auto pairs = Frame(everybody, kAtA, 7);  // C's view overlaps A's: a glide toward C
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(ShownId(), 7);
  EXPECT_FLOAT_EQ(handler_.modes().speaker.speaker_shown_view().x, 0.2f * 1300 + 0.8f * 900);

  handler_.AlwaysApplyTransitionAnimationForSpeakerMode(true);
  RestartMode();
  Frame(everybody, kAtA);
  clock_.Advance(400);
  EXPECT_EQ(Frame(everybody, kAtA, 7).size(), 2u);  // another id: a slide
  for (int i = 0; i < 10; ++i) Frame(everybody, kAtC);
  clock_.Advance(400);
  std::vector<rect> moved = everybody;
  moved[2].x += 60;  // the same person moving: still a glide
  EXPECT_EQ(Frame(moved, kAtC).size(), 1u);
}

TEST_F(SpeakerModeTest, NewViewStaysAtLeastThreeHundredMilliseconds) {
  handler_.SetTransitionAnimationFrameNumber(1);
  Frame(everybody, kAtA);
  clock_.Set(100400);
  Frame(everybody, kAtA, 5);  // B's view starts now
  ASSERT_EQ(ShownId(), 5);
  for (int t : {500, 699}) {
    clock_.Set(100000 + t);
    const auto pairs = Frame(everybody, kAtA, 3);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].src_rect.id, 5) << t;
  }
  clock_.Set(100700);
  Frame(everybody, kAtA, 3);
  EXPECT_EQ(ShownId(), 3);
}

TEST_F(SpeakerModeTest, NameTagBitsTellSpeakingTrackedAndOtherPeopleApart) {
  handler_.EnableNameTag(true);
  handler_.AddNameTag(3, "Ann", "Company", "Title");
  handler_.SetRects({A, B}, {});
  handler_.AddVoiceAngle(true, kAtA);
  handler_.DoBufferLayout_ROIPairs();
  EXPECT_EQ(DisplayPairs(1)[0].icon_flags, 1u << 11);  // speaking

  handler_.AddVoiceAngle(false, 0);
  clock_.Advance(1000);  // highlight over, still in the speaker list
  handler_.DoBufferLayout_ROIPairs();
  EXPECT_EQ(DisplayPairs(1)[0].icon_flags, 1u << 10);  // tracked

  handler_.SetRects({B}, {A});
  handler_.DoBufferLayout_ROIPairs();
  EXPECT_EQ(DisplayPairs(1)[0].icon_flags, 1u << 9);  // untracked

  handler_.SetRects({B}, {});  // gone: the view keeps his place, without a tag
  handler_.DoBufferLayout_ROIPairs();
  EXPECT_EQ(DisplayPairs(1)[0].icon_flags, 0u);
}

TEST_F(SpeakerModeTest, DegenerateRectsInEveryViewNeverCrash) {
  // Finite but meaningless rects: negative and sub-pixel sizes, far outside the panorama, larger
  // than it. (Non-finite coordinates are not for the views to catch: speaker tracking converts
  // centres to int before any view runs.)
  const std::vector<std::vector<rect>> inputs{
      {{100, 100, -200, 400, 1}, {3000, 100, 200, -50, 2}},
      {{1e9f, 100, 200, 400, 1}, {-1e9f, 100, 200, 400, 2}, {100, 100, 1e8f, 400, 3}},
      {{100, 100, 0.5f, 0.5f, 1}, {3839, 639, 200, 400, 2}, {-300, -300, 100, 100, 3}},
      {{0, 0, 3840, 640, 1}, {0, 0, 1e6f, 1e6f, 2}},
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct View {
    int mode, pattern;
  };
  for (const View v : std::vector<View>{{1, 1}, {1, 2}, {1, 3}, {5, 1}, {6, 1}, {8, 1}, {9, 1}}) {
    SCOPED_TRACE(v.mode * 10 + v.pattern);
    handler_.SetDisplayMode(v.mode);
    handler_.SetFocusModePattern(v.pattern);
    handler_.SetFixedRect(1, {nan, 0, 100, 100, 1});
    for (int round = 0; round < 3; ++round) {
      for (const auto& people : inputs) {
        clock_.Advance(200);
        Frame(people, round == 1 ? kAtA : round == 2 ? 170 : kNoVoice, round == 2 ? 2 : -1);
        int count = -1;
        EXPECT_TRUE(handler_.GetDisplayViewROIPairCount(1, &count));
        EXPECT_LE(count, 4);
      }
    }
  }
}

}  // namespace
