// Top-down, grid picture-in-picture and customize modes over frames, with the pairs after fitting.

#include <vector>

#include "LayoutTestSupport.h"

namespace {

class ModeFrameTest : public LayoutHandlerTest {
 protected:
  void SetUp() override {
    LayoutHandlerTest::SetUp();
    InitPanorama360();  // 3840 x 640 into 1920 x 1080, cell gap 10
  }
  std::vector<roi_pair> Frame(const std::vector<rect>& tracked, const std::vector<rect>& untracked = {}) {
    handler_.SetRects(tracked, untracked);
    handler_.DoBufferLayout_ROIPairs();
    return DisplayPairs(1);
  }
  // The id in the small window, or -1 when GetDataInt refuses.
  int FocusedId() {
    int id = -1;
    return handler_.GetDataInt(0, &id) ? id : -1;
  }
};

rect Person(int id, float x, float w = 200) { return {x, 100, w, 400, id}; }

TEST_F(ModeFrameTest, TopDownShowsTwoHalvesFromTheBasePosition) {
  handler_.SetDisplayMode(2);
  handler_.SetBasePositionSrcXOffset(1000);
  handler_.EnableMirror(true);  // the halves are never mirrored
  auto pairs = Frame({Person(4, 500)});
  ASSERT_EQ(pairs.size(), 2u);
  // Staged (0, 0, 1920, 535) and (0, 545, 1920, 535) at scale 0.84375, then centred.
  ExpectRect(pairs[0].src_rect, 1000, 0, 1920, 535.0f / 0.84375f, -1);
  ExpectRect(pairs[0].dst_rect, 150, 0, 1620, 534, -1);
  ExpectRect(pairs[1].src_rect, 2920, 0, 1920, 535.0f / 0.84375f, -1);
  ExpectRect(pairs[1].dst_rect, 150, 544, 1620, 534, -1);
  for (const roi_pair& p : pairs) {
    EXPECT_FLOAT_EQ(p.scale, 0.84375f);
    EXPECT_EQ(p.edge_flags, 0u);
    EXPECT_EQ(p.color[0], 0);
    EXPECT_EQ(p.color[1], 128);
    EXPECT_EQ(p.tag_id, -1);
    EXPECT_EQ(p.type, -1);
  }
  handler_.EnableMirror(false);

  // The lower half wraps past the seam.
  handler_.SetBasePositionSrcXOffset(3000);
  pairs = Frame({});
  EXPECT_FLOAT_EQ(pairs[0].src_rect.x, 3000.0f);
  EXPECT_FLOAT_EQ(pairs[1].src_rect.x, 1080.0f);

  // A 180-degree camera shows its left and right halves.
  handler_.Init(false, 3840, 640, 1920, 1080, 1920, 320, false);
  pairs = Frame({});
  EXPECT_FLOAT_EQ(pairs[0].src_rect.x, 0.0f);
  EXPECT_FLOAT_EQ(pairs[1].src_rect.x, 1920.0f);
}

TEST_F(ModeFrameTest, PictureInPictureWindowSizesAndTheFocusedId) {
  handler_.SetDisplayMode(7);
  handler_.SetPIPSmallWindowSize(3);
  auto pairs = Frame({{1000, 100, 200, 400, 4}});
  ASSERT_EQ(pairs.size(), 1u);  // no fixed rect and no logo: only the small window
  ExpectRect(pairs[0].dst_rect, 1152, 648, 768, 432, -1);
  EXPECT_NEAR(pairs[0].src_rect.x, 744.0f, 0.5f);
  EXPECT_NEAR(pairs[0].src_rect.width, 711.11f, 0.01f);
  EXPECT_FLOAT_EQ(pairs[0].scale, 1.08f);
  EXPECT_EQ(FocusedId(), 4);

  handler_.SetPIPSmallWindowSize(1);
  ExpectRect(Frame({{1000, 100, 200, 400, 4}})[0].dst_rect, 1536, 864, 384, 216, -1);

  // Nobody: no small window and nothing to report.
  EXPECT_TRUE(Frame({}).empty());
  EXPECT_EQ(FocusedId(), -1);
  EXPECT_EQ(CountLines("Failed to get data"), 0);

  // The fixed rect fills the picture, shifted by the base position and wrapped.
  handler_.SetFixedRect(7, {1000, 100, 960, 540, 7});
  pairs = Frame({});
  ASSERT_EQ(pairs.size(), 1u);
  ExpectRect(pairs[0].src_rect, 1000, 100, 960, 540, 7);
  ExpectRect(pairs[0].dst_rect, 0, 0, 1920, 1080, -1);
  EXPECT_FLOAT_EQ(pairs[0].scale, 2.0f);
  EXPECT_EQ(pairs[0].type, 12);
  handler_.SetBasePositionSrcXOffset(3000);
  EXPECT_FLOAT_EQ(Frame({})[0].src_rect.x, 160.0f);
}

TEST_F(ModeFrameTest, PictureInPictureChoosesPinThenVoiceThenManualThenTheLastShown) {
  handler_.SetDisplayMode(7);
  handler_.EnableBeamforming(true);
  auto small_window_id = [&](const std::vector<rect>& people) {
    const auto pairs = Frame(people);
    return pairs.empty() ? -1 : pairs.back().tag_id;
  };
  const std::vector<rect> everyone{Person(2, 300), Person(4, 1820), Person(9, 3000)};

  // Nobody chosen: the highest id.
  EXPECT_EQ(small_window_id(everyone), 9);

  // The voice on 4 (x 1920) takes the window and keeps it through silence while 4 is there.
  handler_.AddVoiceAngle(true, 0);
  EXPECT_EQ(small_window_id(everyone), 4);
  handler_.AddVoiceAngle(false, 0);
  clock_.Advance(5000);
  EXPECT_EQ(small_window_id(everyone), 4);
  EXPECT_EQ(FocusedId(), 4);
  // When 4 leaves the highest id is shown.
  EXPECT_EQ(small_window_id({Person(2, 300), Person(9, 3000)}), 9);

  // A pin beats the voice and shows the pin icon.
  handler_.AddVoiceAngle(true, 0);
  const int pin = 2;
  handler_.SetPinIds(1, &pin);
  const auto pairs = Frame(everyone);
  EXPECT_EQ(pairs.back().tag_id, 2);
  EXPECT_EQ(pairs.back().icon_flags, kIconPin);
  EXPECT_EQ(pairs.back().edge_flags, 0u);  // 2 is not the speaker
  handler_.SetPinIds(0, nullptr);

  // The manual choice when nobody speaks.
  handler_.AddVoiceAngle(false, 0);
  clock_.Advance(5000);
  handler_.SetManualRect(2);
  EXPECT_EQ(small_window_id(everyone), 2);
  EXPECT_EQ(small_window_id(everyone), 2);  // kept as the focused id

  // Switching beamforming forgets the focused id: back to the highest id.
  handler_.EnableBeamforming(false);
  EXPECT_EQ(small_window_id(everyone), 9);
}

TEST_F(ModeFrameTest, PictureInPictureHoldsTheWindowAndGlidesTheShortWayAcrossTheSeam) {
  handler_.SetDisplayMode(7);
  Frame({{1000, 100, 200, 400, 4}});
  Frame({{1010, 110, 200, 400, 4}});
  ExpectRect(handler_.modes().grid_pip.pip_focus_rects().at(0), 1000, 100, 200, 400, 4);
  Frame({{1100, 100, 200, 400, 4}});
  EXPECT_FLOAT_EQ(handler_.modes().grid_pip.pip_focus_rects().at(0).x, 1020.0f);

  // From x 3800 to x 10 across the seam: 20 % of the 50 px step, not most of the room.
  handler_.SetDisplayMode(0);
  Frame({});
  handler_.SetDisplayMode(7);
  Frame({{3800, 100, 30, 400, 4}});
  Frame({{10, 100, 30, 400, 4}});
  EXPECT_NEAR(handler_.modes().grid_pip.pip_focus_rects().at(0).x, 3810.0f, 0.01f);
  EXPECT_EQ(FocusedId(), 4);
}

TEST_F(ModeFrameTest, PictureInPictureNameTagBits) {
  handler_.SetDisplayMode(7);
  handler_.EnableNameTag(true);
  handler_.AddNameTag(4, "Ann", "", "");
  EXPECT_EQ(Frame({Person(4, 1000)}).back().icon_flags, 1024u);  // tracked
  EXPECT_EQ(Frame({}, {Person(4, 1000)}).back().icon_flags, 512u);
  handler_.EnableBeamforming(true);
  handler_.AddVoiceAngle(true, 0);
  const auto pairs = Frame({Person(4, 1820)});
  EXPECT_EQ(pairs.back().icon_flags, 2048u);
  EXPECT_EQ(pairs.back().edge_flags, kEdgeAll);
}

TEST_F(ModeFrameTest, CustomizeShowsPeopleByIdAndTheLogoInEmptyCells) {
  handler_.SetDisplayMode(4);
  ASSERT_TRUE(handler_.SetDefaultLogo(CORVALLE_DATA_DIR "/fixtures/astronaut.png"));
  const auto pairs = Frame({Person(9, 300), Person(2, 1500)}, {Person(5, 3000)});
  ASSERT_EQ(pairs.size(), 4u);  // the banner, then three cells
  ExpectRect(pairs[0].dst_rect, 0, 0, 1920, 320, -1);
  EXPECT_EQ(pairs[1].tag_id, 2);
  EXPECT_EQ(pairs[2].tag_id, 5);
  EXPECT_EQ(pairs[3].tag_id, 9);
  // Eight cells of (1920 - 30) / 4 x (750 - 10) / 2 under the banner.
  ASSERT_EQ(handler_.modes().customize.customize_cells().size(), 8u);
  ExpectRect(handler_.modes().customize.customize_cells()[0], 0, 330, 472.5f, 370, -1);
  ExpectRect(handler_.modes().customize.customize_cells()[7], 3 * 482.5f, 710, 472.5f, 370, -1);
  EXPECT_EQ(DisplayPairs(2).size(), 5u);

  // More than eight people: the eight lowest ids.
  std::vector<rect> many;
  for (int id = 10; id >= 1; --id) many.push_back(Person(id, static_cast<float>(id) * 350, 100));
  const auto full = Frame(many);
  ASSERT_EQ(full.size(), 9u);
  EXPECT_EQ(full[8].tag_id, 8);
  EXPECT_TRUE(DisplayPairs(2).empty());
}

TEST_F(ModeFrameTest, CustomizeCellsFollowAnOutputSizeChange) {
  handler_.SetDisplayMode(4);
  Frame({Person(1, 1000)});
  ASSERT_EQ(handler_.modes().customize.customize_cells().size(), 8u);
  EXPECT_FLOAT_EQ(handler_.modes().customize.customize_cells()[0].width, 472.5f);

  handler_.ReInit(true, 3840, 640, 1280, 720, 1280, 213, false);
  const auto pairs = Frame({Person(1, 1000)});
  const float gap = static_cast<float>(handler_.cell_gap());
  const float banner = 640 * (1280.0f / 3840.0f);
  ExpectRect(handler_.modes().customize.customize_cells()[0], 0, banner + gap, (1280 - 3 * gap) * 0.25f,
             (720 - banner - gap - gap) * 0.5f, -1);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_LE(pairs[1].dst_rect.x + pairs[1].dst_rect.width, 1280.0f / 4);
}

TEST_F(ModeFrameTest, CustomizeHoldsEachPersonsCrop) {
  handler_.SetDisplayMode(4);
  Frame({Person(1, 1000)});
  Frame({{1010, 110, 200, 400, 1}});
  ASSERT_EQ(handler_.modes().customize.customize_previous_rects().size(), 1u);
  ExpectRect(handler_.modes().customize.customize_previous_rects()[0].first, 1000, 100, 200, 400, 1);
  EXPECT_EQ(handler_.modes().customize.customize_previous_rects()[0].second, 21);
  Frame({{1100, 100, 200, 400, 1}});
  EXPECT_FLOAT_EQ(handler_.modes().customize.customize_previous_rects()[0].first.x, 1020.0f);
  EXPECT_EQ(handler_.modes().customize.customize_previous_rects()[0].second, 20);
}

}  // namespace
