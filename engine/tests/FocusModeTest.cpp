// Focus mode on a fixed rect, the centred panorama and the voice-centred focus helpers, with the
// pairs as they come out of the fit chain.

#include <cmath>
#include <limits>
#include <vector>

#include "LayoutTestSupport.h"

namespace {

class FocusModeTest : public LayoutHandlerTest {
 protected:
  void SetUp() override {
    LayoutHandlerTest::SetUp();
    InitPanorama360();
  }
  std::vector<roi_pair> Frame(int mode, int pattern = 1) {
    handler_.SetDisplayMode(mode);
    handler_.SetFocusModePattern(pattern);
    handler_.DoBufferLayout_ROIPairs();
    return DisplayPairs(1);
  }
};

struct PanoramaCase {
  const char* name;
  int width, height;
  int mode, pattern;
  float dst_y, dst_h, scale;
};

class CentredPanoramaTest : public LayoutHandlerTest, public ::testing::WithParamInterface<PanoramaCase> {};

TEST_P(CentredPanoramaTest, WholePanoramaScaledToTheWidthAndCentred) {
  const PanoramaCase& c = GetParam();
  handler_.Init(true, c.width, c.height, 1920, 1080, 1920, 320, false);
  handler_.SetDisplayMode(c.mode);
  handler_.SetFocusModePattern(c.pattern);
  handler_.SetRects({{1000, 100, 200, 400, 5}}, {});
  handler_.DoBufferLayout_ROIPairs();
  const auto pairs = DisplayPairs(1);
  ASSERT_EQ(pairs.size(), 1u);
  ExpectRect(pairs[0].src_rect, 0, 0, static_cast<float>(c.width), static_cast<float>(c.height), -1);
  ExpectRect(pairs[0].dst_rect, 0, c.dst_y, 1920, c.dst_h, -1);
  EXPECT_FLOAT_EQ(pairs[0].scale, c.scale);
  EXPECT_EQ(pairs[0].color[0], 0);
  EXPECT_EQ(pairs[0].color[1], 128);
  EXPECT_EQ(pairs[0].edge_flags, 0u);
  EXPECT_EQ(pairs[0].icon_flags, 0u);
  EXPECT_EQ(pairs[0].tag_id, -1);
  EXPECT_EQ(pairs[0].type, -1);
  EXPECT_TRUE(DisplayPairs(2).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CentredPanoramaTest,
    ::testing::Values(
        // Scale 0.5: 320 rows centred in 1080.
        PanoramaCase{"focus_without_fixed_rect", 3840, 640, 1, 1, 380, 320, 0.5f},
        PanoramaCase{"panorama_mode", 3840, 640, 8, 1, 380, 320, 0.5f},
        PanoramaCase{"panorama_mode_ignores_the_pattern", 3840, 640, 8, 3, 380, 320, 0.5f},
        // The camera's own size: scale 1920 / 4992, 480 rows.
        PanoramaCase{"camera_focus", 4992, 1248, 1, 1, 300, 480, 1920.0f / 4992.0f},
        PanoramaCase{"camera_panorama_mode", 4992, 1248, 8, 2, 300, 480, 1920.0f / 4992.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FocusModeTest, CentredPanoramaStartsAtTheBasePosition) {
  handler_.SetBasePositionSrcXOffset(1000);
  auto pairs = Frame(8);
  ASSERT_EQ(pairs.size(), 1u);
  ExpectRect(pairs[0].src_rect, 1000, 0, 3840, 640, -1);  // runs across the seam

  // A negative offset is the same direction: -1000 is 2840.
  handler_.SetBasePositionSrcXOffset(-1000);
  pairs = Frame(8);
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_FLOAT_EQ(pairs[0].src_rect.x, 2840.0f);
}

TEST_F(FocusModeTest, FixedRectFillsTheOutput) {
  handler_.SetFixedRect(1, {1000, 100, 960, 540, 7});
  auto pairs = Frame(1);
  ASSERT_EQ(pairs.size(), 1u);
  ExpectRect(pairs[0].src_rect, 1000, 100, 960, 540, 7);
  ExpectRect(pairs[0].dst_rect, 0, 0, 1920, 1080, -1);
  EXPECT_FLOAT_EQ(pairs[0].scale, 2.0f);
  EXPECT_EQ(pairs[0].type, 11);
  EXPECT_EQ(pairs[0].tag_id, 7);
  EXPECT_EQ(pairs[0].color[0], 169);  // the speaking colour of LayoutRect

  // Capped at 1.5 the source grows around itself to fill the width and all 640 rows.
  handler_.SetEnlargeScaleLimit(1.5f);
  pairs = Frame(1);
  ASSERT_EQ(pairs.size(), 1u);
  ExpectRect(pairs[0].src_rect, 840, 0, 1280, 640, 7);
  ExpectRect(pairs[0].dst_rect, 0, 60, 1920, 960, -1);
  EXPECT_FLOAT_EQ(pairs[0].scale, 1.5f);

  // Other patterns do not look at it; an unknown pattern lays out nothing.
  EXPECT_EQ(Frame(8, 1)[0].type, -1);
  EXPECT_TRUE(Frame(1, 4).empty());
  // Nothing empties it: back in pattern 1 after another mode it is still shown.
  Frame(0);
  EXPECT_EQ(Frame(1, 1)[0].src_rect.id, 7);
}

TEST_F(FocusModeTest, FixedRectIsRelativeToTheBasePosition) {
  struct Case {
    int base;
    float fixed_x, src_x;
  };
  for (const Case& c : std::vector<Case>{{1000, 3500, 660}, {1000, 500, 1500}, {-1000, 500, 3340}, {0, 3700, 3700}}) {
    SCOPED_TRACE(c.base);
    SCOPED_TRACE(c.fixed_x);
    handler_.SetBasePositionSrcXOffset(c.base);
    handler_.SetFixedRect(1, {c.fixed_x, 100, 960, 540, 7});
    const auto pairs = Frame(1);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_FLOAT_EQ(pairs[0].src_rect.x, c.src_x);
  }
}

TEST_F(FocusModeTest, DegenerateFixedRectsAreRefusedByTheFitChain) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    rect r;
    const char* line;  // the setter refuses what is not finite or far out; the fit chain the rest
  };
  for (const Case& c : {Case{{nan, 100, 960, 540, 7}, "fixed rects refused"},
                        Case{{1e30f, 100, 960, 540, 7}, "fixed rects refused"},
                        Case{{100, 100, -50, 540, 7}, "Skip roi"}}) {
    SCOPED_TRACE(c.line);
    const int before = CountLines(c.line);
    handler_.SetFixedRect(1, c.r);
    for (const roi_pair& p : Frame(1)) EXPECT_TRUE(std::isfinite(p.src_rect.x) && std::isfinite(p.src_rect.width));
    EXPECT_GT(CountLines(c.line), before);
  }
}

TEST_F(FocusModeTest, CentrePositionCropsTheManualPanWindow) {
  struct Case {
    int centre;
    float src_x;
  };
  handler_.SetManualPanWidthHeight(1920, 1080);
  // 1920 wide at scale 1; 640 rows centred in 1080. A centre near the right edge is clamped;
  // one left of the seam wraps on the ring.
  for (const Case& c : std::vector<Case>{{1920, 960}, {3800, 1920}, {100, 2980}}) {
    SCOPED_TRACE(c.centre);
    handler_.SetManualPanCenter(c.centre);
    Frame(kModeWithoutLayout);
    handler_.modes().focus.FocusModeLayout_CenterPosition();
    const auto& pairs = handler_.working_display_image_pairs();
    ASSERT_EQ(pairs.size(), 1u);
    ExpectRect(pairs[0].src_rect, c.src_x, 0, 1920, 640, -1);
    ExpectRect(pairs[0].dst_rect, 0, 220, 1920, 640, -1);
  }
}

TEST_F(FocusModeTest, FocusCentreFollowsTheVoiceSmoothly) {
  Frame(kModeWithoutLayout);
  EXPECT_EQ(handler_.modes().focus.GetFocusCenterX(1920), 1920);  // beamforming off: the manual pan centre

  handler_.EnableBeamforming(true);
  handler_.SetRects({{900, 100, 200, 400, 1}}, {});
  handler_.AddVoiceAngle(true, 86);  // x 1002, on the person centred at 1000
  Frame(kModeWithoutLayout);
  EXPECT_EQ(handler_.modes().focus.GetFocusCenterX(1920), int(0.8f * 1920 + 0.2f * 1000));  // 1736

  Frame(0);  // a mode change forgets the smoothed centre
  Frame(kModeWithoutLayout);
  EXPECT_EQ(handler_.modes().focus.GetFocusCenterX(1920), 1000);

  handler_.SetRects({{1900, 100, 200, 400, 1}}, {});
  handler_.AddVoiceAngle(true, -8);  // x 2005
  Frame(kModeWithoutLayout);
  EXPECT_EQ(handler_.modes().focus.GetFocusCenterX(1920), 1200);

  // Silence: the last voice centre still pulls.
  handler_.AddVoiceAngle(false, 0);
  Frame(kModeWithoutLayout);
  EXPECT_EQ(handler_.modes().focus.GetFocusCenterX(1920), 1360);

  // Switching beamforming forgets the voice centre but not the smoothed one.
  handler_.EnableBeamforming(false);
  Frame(kModeWithoutLayout);
  handler_.EnableBeamforming(true);
  Frame(kModeWithoutLayout);
  EXPECT_EQ(handler_.modes().focus.GetFocusCenterX(1920), 1472);  // the manual pan centre 1920 against 1360
}

TEST_F(FocusModeTest, FocusCentreSmoothsAcrossTheSeam) {
  handler_.EnableBeamforming(true);
  handler_.SetRects({{3700, 100, 200, 400, 1}}, {});  // centre 3800
  handler_.AddVoiceAngle(true, -176);                 // x 3797
  Frame(kModeWithoutLayout);
  EXPECT_EQ(handler_.modes().focus.GetFocusCenterX(1920), 3800);
  handler_.SetRects({{0, 100, 200, 400, 1}}, {});  // centre 100, 140 px further round the ring
  handler_.AddVoiceAngle(true, 175);               // x 53
  Frame(kModeWithoutLayout);
  EXPECT_EQ(handler_.modes().focus.GetFocusCenterX(1920), 3828);  // 3800 + 0.2 x 140, not back across the room
}

}  // namespace
