// Auto-fit focus over frame sequences on a manual clock: the body-fit and audio-fit regions,
// re-targeting past 200 px, the glide and its arrival, the recent-speaker fallback, the panorama
// group when nobody is there, and the tolerance-rule variants.

#include <cmath>
#include <vector>

#include "LayoutHandler/AutoFitFocus.h"
#include "LayoutTestSupport.h"

namespace {

constexpr int kAudioFit = 2;
constexpr int kBodyFit = 3;

class AutoFitFocusTest : public LayoutHandlerTest {
 protected:
  void SetUp() override {
    LayoutHandlerTest::SetUp();
    InitPanorama360();
    handler_.SetDisplayMode(1);
  }
  // One focus frame; the single pair it shows.
  roi_pair Frame(int pattern, const std::vector<rect>& people, int angle = kNoVoice) {
    handler_.SetFocusModePattern(pattern);
    handler_.SetRects(people, {});
    handler_.AddVoiceAngle(angle != kNoVoice, angle);
    handler_.DoBufferLayout_ROIPairs();
    const auto pairs = DisplayPairs(1);
    EXPECT_EQ(pairs.size(), 1u);
    return pairs.empty() ? roi_pair{} : pairs[0];
  }
  // Enough frames with the same input for any glide across the panorama to arrive.
  roi_pair Settle(int pattern, const std::vector<rect>& people, int angle = kNoVoice) {
    roi_pair last;
    for (int i = 0; i < 60; ++i) {
      clock_.Advance(33);
      last = Frame(pattern, people, angle);
    }
    return last;
  }

  static constexpr int kNoVoice = 1000;
  // Around the ring: A centred at 700, B at 1900, C at 3100; the angles point at them.
  const rect A{600, 100, 200, 400, 1}, B{1800, 100, 200, 400, 2}, C{3000, 100, 200, 400, 3};
  static constexpr int kAtA = 115, kAtB = 2, kAtC = -111;
};

TEST_F(AutoFitFocusTest, BodyFitShowsEverybodyWidenedByTheExtend) {
  handler_.Init(false, 3840, 640, 1920, 1080, 1920, 320, false);
  // Box (1000, 100, 600, 450), shown as x 750, width 1100 with the height grown to the aspect.
  const roi_pair p = Frame(kBodyFit, {{1000, 100, 200, 400, 1}, {1400, 150, 200, 400, 2}});
  EXPECT_FLOAT_EQ(p.src_rect.x, 750.0f);
  EXPECT_NEAR(p.src_rect.width, 1100.0f, 1e-3);
  EXPECT_FLOAT_EQ(p.src_rect.y, 14.0f);
  EXPECT_NEAR(p.src_rect.height, 618.75f, 1e-3);
  ExpectRect(p.dst_rect, 0, 0, 1920, 1080, -1);
  EXPECT_NEAR(p.scale, 1920.0f / 1100.0f, 1e-4);
  EXPECT_EQ(p.type, -1);
  EXPECT_EQ(p.tag_id, -1);

  // Without the extend the box itself is shown, grown to the output's aspect at scale 2.4.
  handler_.SetFocusModeROIExtendPixel(0);
  const roi_pair q = Frame(kBodyFit, {{1000, 100, 200, 400, 1}, {1400, 150, 200, 400, 2}});
  EXPECT_FLOAT_EQ(q.src_rect.x, 900.0f);
  EXPECT_NEAR(q.src_rect.width, 800.0f, 1e-3);
}

TEST_F(AutoFitFocusTest, BodyFitRetargetsOnlyPastTheToleranceAndGlidesToTheTarget) {
  handler_.Init(false, 3840, 640, 1920, 1080, 1920, 320, false);
  auto people_at = [](float x) { return std::vector<rect>{{x, 100, 200, 400, 1}, {x + 400, 100, 200, 400, 2}}; };
  EXPECT_FLOAT_EQ(Frame(kBodyFit, people_at(1000)).src_rect.x, 750.0f);
  EXPECT_FLOAT_EQ(Frame(kBodyFit, people_at(1150)).src_rect.x, 750.0f);  // 150 < 200: held
  EXPECT_FLOAT_EQ(Frame(kBodyFit, people_at(1000)).src_rect.x, 750.0f);

  // 250 px: the box glides 20 % of the remaining way each frame and lands within 2 px.
  float box_x = 1000.0f;
  int frames = 0;
  for (;;) {
    ++frames;
    ASSERT_LT(frames, 40);
    box_x = 0.2f * 1250.0f + 0.8f * box_x;
    const roi_pair p = Frame(kBodyFit, people_at(1250));
    if (std::fabs(1250.0f - box_x) < 2.0f) {
      EXPECT_FLOAT_EQ(p.src_rect.x, 1000.0f);  // arrived: exactly the target
      break;
    }
    EXPECT_NEAR(p.src_rect.x, box_x - 250.0f, 2.0f) << "frame " << frames;
  }
  EXPECT_EQ(frames, 22);
  EXPECT_FLOAT_EQ(Frame(kBodyFit, people_at(1250)).src_rect.x, 1000.0f);
}

TEST_F(AutoFitFocusTest, NobodyShowsThePanoramaAtOnceOrGlidesToIt) {
  handler_.EnableBeamforming(true);
  for (int pattern : {kAudioFit, kBodyFit}) {
    SCOPED_TRACE(pattern);
    handler_.SetDisplayMode(0);
    handler_.DoBufferLayout_ROIPairs();
    handler_.SetDisplayMode(1);
    // First frame of the pattern: the panorama group, centred like the panorama mode.
    roi_pair p = Frame(pattern, {});
    ExpectRect(p.src_rect, 0, 0, 3840, 640, -1);
    ExpectRect(p.dst_rect, 0, 380, 1920, 320, -1);

    // People arrive (a large move: a glide toward them); once settled, everybody leaves.
    const roi_pair on_people = Settle(pattern, {B}, kAtB);
    EXPECT_LT(on_people.src_rect.width, 3840.0f);
    p = Frame(pattern, {});
    EXPECT_GT(p.src_rect.width, on_people.src_rect.width);
    EXPECT_LT(p.src_rect.width, 3840.0f);
    p = Settle(pattern, {});
    ExpectRect(p.src_rect, 0, 0, 3840, 640, -1);
  }
}

TEST_F(AutoFitFocusTest, AudioFitKeepsARecentSpeakerBesideTheCurrentOne) {
  handler_.EnableBeamforming(true);
  const std::vector<rect> people{A, B, C};
  // B speaks, then A: both are current, the region glides to the two of them.
  Frame(kAudioFit, people, kAtB);
  clock_.Advance(100);
  Frame(kAudioFit, people, kAtA);
  // B stays silent until he leaves the speaker list; the recent-speaker queue keeps him shown.
  for (int i = 0; i < 20; ++i) {
    clock_.Advance(100);
    Frame(kAudioFit, people, kAtA);
  }
  ASSERT_EQ(handler_.frame().speakers.speakers().size(), 1u);
  EXPECT_EQ(handler_.frame().speakers.speakers()[0].rect.id, 1);
  ASSERT_EQ(handler_.modes().focus.auto_fit().recent_speaker_ids().size(), 2u);
  // Widened members (350..1050) and (1550..2250), widened again when shown: 100..2500.
  const roi_pair p = Settle(kAudioFit, people, kAtA);
  EXPECT_FLOAT_EQ(p.src_rect.x, 100.0f);
  EXPECT_FLOAT_EQ(p.src_rect.width, 2400.0f);
  ExpectRect(p.dst_rect, 0, 284, 1920, 512, -1);

  // A and C current: their box runs across the seam, and B in between is left out.
  const roi_pair q = Settle(kAudioFit, people, kAtC);
  EXPECT_FLOAT_EQ(q.src_rect.x, 2500.0f);
  EXPECT_FLOAT_EQ(q.src_rect.width, 2640.0f);
}

TEST_F(AutoFitFocusTest, SwitchingPatternShowsTheNewTargetAtOnce) {
  handler_.EnableBeamforming(true);
  const std::vector<rect> people{A, B, C};
  ManualLayoutClock other_clock{100000};
  BufferLayoutHandler fresh{other_clock};
  fresh.Init(true, 3840, 640, 1920, 1080, 1920, 320, false);
  fresh.SetDisplayMode(1);
  auto first_frame_of = [&](int pattern) {
    fresh.SetDisplayMode(0);
    fresh.DoBufferLayout_ROIPairs();
    fresh.SetDisplayMode(1);
    fresh.EnableBeamforming(true);
    fresh.SetFocusModePattern(pattern);
    fresh.SetRects(people, {});
    fresh.AddVoiceAngle(true, kAtB);
    fresh.DoBufferLayout_ROIPairs();
    roi_pair p;
    EXPECT_TRUE(fresh.GetDisplayViewROIPairs(1, 1, &p));
    return p;
  };

  Settle(kAudioFit, people, kAtB);
  const roi_pair body = Frame(kBodyFit, people, kAtB);
  const roi_pair expected_body = first_frame_of(kBodyFit);
  ExpectRect(body.src_rect, expected_body.src_rect.x, expected_body.src_rect.y, expected_body.src_rect.width,
             expected_body.src_rect.height, expected_body.src_rect.id);

  // Back to audio fit: the next frame with the same people shows the same region, so nothing
  // glides toward it.
  const roi_pair audio = Frame(kAudioFit, people, kAtC);
  clock_.Advance(33);
  const roi_pair again = Frame(kAudioFit, people, kAtC);
  ExpectRect(again.src_rect, audio.src_rect.x, audio.src_rect.y, audio.src_rect.width, audio.src_rect.height,
             audio.src_rect.id);
}

TEST_F(AutoFitFocusTest, CameraSizedPanoramaFollowsThePeople) {
  handler_.Init(true, 4992, 1248, 1920, 1080, 1920, 480, false);
  // Two people 400 px apart: box (2000, 200, 600, 500), shown 1750..2850 at the output's aspect.
  const roi_pair p = Frame(kBodyFit, {{2000, 200, 200, 500, 1}, {2400, 250, 200, 450, 2}});
  EXPECT_FLOAT_EQ(p.src_rect.x, 1750.0f);
  EXPECT_NEAR(p.src_rect.width, 1100.0f, 1e-3);
  ExpectRect(p.dst_rect, 0, 0, 1920, 1080, -1);
}

class SensitiveAutoFitTest : public AutoFitFocusTest {
 protected:
  // A frame that lays out nothing, then the variant on its snapshot.
  const std::vector<roi_pair>& Run(void (AutoFitFocus::*variant)(), const std::vector<rect>& people,
                                   int angle = kNoVoice) {
    handler_.SetDisplayMode(kModeWithoutLayout);
    handler_.SetRects(people, {});
    handler_.AddVoiceAngle(angle != kNoVoice, angle);
    handler_.DoBufferLayout_ROIPairs();
    (handler_.modes().focus.auto_fit().*variant)();
    return handler_.working_display_image_pairs();
  }
};

TEST_F(SensitiveAutoFitTest, BodyFitVariantHoldsWithinTheStableToleranceAndBlendsBeyond) {
  const auto body = &AutoFitFocus::FocusAutoFitLayout_BodyFit_Sensitive;
  auto pairs = Run(body, {});
  ASSERT_EQ(pairs.size(), 1u);  // nobody on the first frame: the centred panorama
  ExpectRect(pairs[0].dst_rect, 0, 380, 1920, 320, -1);

  auto centre = [](const roi_pair& p) { return p.src_rect.x + p.src_rect.width * 0.5f; };
  handler_.SetDisplayMode(0);  // forget the history
  handler_.DoBufferLayout_ROIPairs();
  pairs = Run(body, {{1000, 100, 200, 400, 1}});
  ASSERT_EQ(pairs.size(), 1u);
  const float c0 = centre(pairs[0]);
  EXPECT_NEAR(c0, 1100.0f, 2.0f);
  pairs = Run(body, {{1010, 100, 200, 400, 1}});  // 10 px: held
  EXPECT_FLOAT_EQ(centre(pairs[0]), c0);
  pairs = Run(body, {{1110, 100, 200, 400, 1}});  // 110 px: a fifth of the way
  EXPECT_NEAR(centre(pairs[0]) - c0, 22.0f, 2.0f);
}

TEST_F(SensitiveAutoFitTest, AudioFitVariantShowsTheSpeakersWidenedOnce) {
  handler_.EnableBeamforming(true);
  const auto audio = &AutoFitFocus::FocusAutoFitLayout_AudioFit_Sensitive;
  auto pairs = Run(audio, {});
  ASSERT_EQ(pairs.size(), 1u);
  ExpectRect(pairs[0].dst_rect, 0, 380, 1920, 320, -1);

  handler_.SetDisplayMode(0);
  handler_.DoBufferLayout_ROIPairs();
  // B widened once (1550..2250, 700 wide) at scale 2.7 fills 711.1 columns around its centre;
  // the regular pattern widens twice and would show 1200.
  pairs = Run(audio, {A, B, C}, kAtB);
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_NEAR(pairs[0].src_rect.width, 1920.0f / 2.7f, 1e-2);
  EXPECT_NEAR(pairs[0].src_rect.x + pairs[0].src_rect.width * 0.5f, 1900.0f, 2.0f);

  EXPECT_FLOAT_EQ(handler_.modes().focus.auto_fit().GetPanoramaRect().width, 3840.0f);
  handler_.SetBasePositionSrcXOffset(1000);
  Run(audio, {});
  EXPECT_FLOAT_EQ(handler_.modes().focus.auto_fit().GetPanoramaRect().x, 1000.0f);
}

}  // namespace
