// Two-group mode over frames: width shares with their floor, the greedy merge into two, the
// speaking cell, the stable hold and the pair smoothing that keeps the cells packed.

#include <vector>

#include "LayoutHandler/TwoGroupMode.h"
#include "LayoutTestSupport.h"

namespace {

constexpr int kTwoGroupMode = 6;

class TwoGroupModeTest : public LayoutHandlerTest {
 protected:
  void SetUp() override {
    LayoutHandlerTest::SetUp();
    InitPanorama360();  // banner 1920 x 320, cells from y 330, gap 10
    handler_.SetDisplayMode(kTwoGroupMode);
  }
  // Display pairs of one frame: the banner first, then the cells.
  std::vector<roi_pair> Frame(const std::vector<rect>& people, int angle = kNoVoice) {
    handler_.SetRects(people, {});
    handler_.AddVoiceAngle(angle != kNoVoice, angle);
    handler_.DoBufferLayout_ROIPairs();
    return DisplayPairs(1);
  }
  // Left group 600 wide (two people side by side), right group 200 wide.
  static std::vector<rect> People(float shift = 0) {
    return {{400 + shift, 100, 300, 400, 1}, {700 + shift, 100, 300, 400, 2}, {2500 + shift, 100, 200, 400, 3}};
  }
  static constexpr int kNoVoice = 1000;
  static constexpr int kAtRightGroup = -64;  // x 2602
};

TEST(OccupyFactorsTest, SharesAddUpToOneWithATenPercentFloor) {
  auto box = [](float w) {
    roi_group g;
    g.add_rect({0, 0, w, 100, 1});
    return g;
  };
  struct Case {
    std::vector<float> widths;
    std::vector<float> factors;
  };
  const std::vector<Case> cases{{{600, 200}, {0.75f, 0.25f}},
                                {{100, 1000}, {0.1f / (0.1f + 1000.0f / 1920), (1000.0f / 1920) / (0.1f + 1000.0f / 1920)}},
                                {{50, 60}, {0.5f, 0.5f}},
                                {{300}, {1.0f}},
                                {{}, {}}};
  for (const Case& c : cases) {
    std::vector<roi_group> groups;
    for (float w : c.widths) groups.push_back(box(w));
    std::vector<float> factors{0.3f};  // emptied first
    TwoGroupMode::GetOccupyFactors(factors, groups, 1920.0f);
    ASSERT_EQ(factors.size(), c.factors.size());
    for (size_t i = 0; i < factors.size(); ++i) EXPECT_NEAR(factors[i], c.factors[i], 1e-6) << i;
  }
  std::vector<float> floor_case;
  TwoGroupMode::GetOccupyFactors(floor_case, {box(100), box(1000)}, 1920.0f);
  EXPECT_NEAR(floor_case[0], 0.161f, 1e-3);
}

struct GeometryCase {
  const char* name;
  int width, height;
  rect banner_dst, left_dst, right_dst;
  float left_src_x, right_src_x, scale;
};

class TwoGroupGeometryTest : public TwoGroupModeTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(TwoGroupGeometryTest, CellsShareTheWidthByGroupWidth) {
  const GeometryCase& c = GetParam();
  handler_.Init(true, c.width, c.height, 1920, 1080, 1920, 320, false);
  const auto pairs = Frame(People());
  ASSERT_EQ(pairs.size(), 3u);
  ExpectRect(pairs[0].dst_rect, c.banner_dst.x, c.banner_dst.y, c.banner_dst.width, c.banner_dst.height, -1);
  // Staged widths 1440 and 480 (factors 0.75, 0.25); the right cell reaches one gap past the
  // edge and is clipped. Each source grows around its group to the cell's aspect.
  const roi_pair& left = pairs[1];
  const roi_pair& right = pairs[2];
  ExpectRect(left.dst_rect, c.left_dst.x, c.left_dst.y, c.left_dst.width, c.left_dst.height, -1);
  ExpectRect(right.dst_rect, c.right_dst.x, c.right_dst.y, c.right_dst.width, c.right_dst.height, -1);
  EXPECT_FLOAT_EQ(left.src_rect.x, c.left_src_x);
  EXPECT_FLOAT_EQ(right.src_rect.x, c.right_src_x);
  EXPECT_NEAR(left.scale, c.scale, 1e-4);
  EXPECT_EQ(left.src_rect.id, -1);  // a box of two people has no id
  EXPECT_EQ(left.tag_id, -1);
  EXPECT_EQ(right.src_rect.id, 3);
  EXPECT_EQ(right.tag_id, 3);
  for (const roi_pair* p : {&left, &right}) {
    EXPECT_EQ(p->edge_flags, 0u);
    EXPECT_EQ(p->icon_flags, 0u);
    EXPECT_EQ(p->color[0], 0);
    EXPECT_EQ(p->type, -1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Panoramas, TwoGroupGeometryTest,
    ::testing::Values(
        // Banner 320 high, cells (0, 330, ., 750) at scale 1.875.
        GeometryCase{"panorama_3840", 3840, 640, {0, 0, 1920, 320, -1}, {0, 330, 1440, 750, -1},
                     {1450, 330, 470, 750, -1}, 316, 2474, 1.875f},
        // Camera size: banner 480 high, gap 8, cells (0, 488, ., 592) at scale 1.48.
        GeometryCase{"camera_4992", 4992, 1248, {0, 0, 1920, 480, -1}, {0, 488, 1440, 592, -1},
                     {1448, 488, 472, 592, -1}, 212, 2440, 1.48f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TwoGroupModeTest, OnlyTheSpeakingGroupsCellHasABorder) {
  auto pairs = Frame(People(), kAtRightGroup);  // beamforming off: no borders
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[1].edge_flags | pairs[2].edge_flags, 0u);

  handler_.EnableBeamforming(true);
  pairs = Frame(People(), kAtRightGroup);
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[1].edge_flags, 0u);
  EXPECT_EQ(pairs[2].edge_flags, kEdgeAll);

  // The highlight ends 1000 ms after the voice last pointed there.
  handler_.AddVoiceAngle(false, 0);
  clock_.Advance(1000);
  pairs = Frame(People());
  EXPECT_EQ(pairs[2].edge_flags, 0u);
}

TEST_F(TwoGroupModeTest, CellsGlideToNewWidthsAndStayPacked) {
  Frame(People());
  // The left group grows from 600 to 1000 wide. Its box glides to 680 and the staged widths
  // 1482 / 436 are smoothed against 1440 / 480: 1448.4 and 471.2, the right cell packed at 1458.4.
  std::vector<rect> grown = People();
  grown[1].width = 700;
  auto pairs = Frame(grown);
  ASSERT_EQ(pairs.size(), 3u);
  ExpectRect(pairs[1].dst_rect, 0, 330, 1448, 750, -1);
  ExpectRect(pairs[2].dst_rect, 1458, 330, 462, 750, -1);

  float previous_width = pairs[1].dst_rect.width;
  for (int frame = 0; frame < 60; ++frame) {
    pairs = Frame(grown);
    ASSERT_EQ(pairs.size(), 3u);
    const rect& l = pairs[1].dst_rect;
    const rect& r = pairs[2].dst_rect;
    EXPECT_GE(l.width, previous_width);
    const float gap = r.x - (l.x + l.width);
    EXPECT_GE(gap, 8.0f);
    EXPECT_LE(gap, 12.0f);
    previous_width = l.width;
  }
  // The box stops gliding once it is within the stable tolerance of 1000: held at 982.4 wide,
  // a share of 0.831 (1594); 1000 itself would give 1600.
  EXPECT_NEAR(pairs[1].dst_rect.width, 1594.0f, 2.0f);
}

TEST_F(TwoGroupModeTest, AFrameWithoutPeopleKeepsTheHistoryAndAModeChangeClearsIt) {
  Frame(People());
  const auto empty = Frame({});
  ASSERT_EQ(empty.size(), 1u);  // the banner; no logo loaded
  EXPECT_TRUE(DisplayPairs(2).empty());

  // 30 px: the box glides to 406 and the pair smooths to 401.2 against the frame before the gap,
  // then grows by 84 on each side to the cell's aspect.
  auto pairs = Frame(People(30));
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_FLOAT_EQ(pairs[1].src_rect.x, 316.0f);

  handler_.SetDisplayMode(0);
  Frame(People(30));
  handler_.SetDisplayMode(kTwoGroupMode);
  pairs = Frame(People(30));
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_FLOAT_EQ(pairs[1].src_rect.x, 346.0f);  // unsmoothed: 430 - 84

  ASSERT_TRUE(handler_.SetDefaultLogo(CORVALLE_DATA_DIR "/fixtures/astronaut.png"));
  Frame({});
  const auto logo = DisplayPairs(2);
  ASSERT_EQ(logo.size(), 1u);
  EXPECT_FLOAT_EQ(logo[0].dst_rect.y, 330.0f);
}

TEST_F(TwoGroupModeTest, ThreeGroupsOnACameraMergeIntoTwo) {
  handler_.Init(false, 3840, 640, 1920, 1080, 1920, 320, false);
  // Gaps of 700 and 1700: three groups; the narrower merge puts the middle one on the left.
  const auto pairs = Frame({{0, 100, 300, 400, 1}, {1000, 100, 300, 400, 2}, {3000, 100, 100, 400, 3}});
  ASSERT_EQ(pairs.size(), 3u);
  // Shares 1300 : 100 with the floor: 0.871 and 0.129 of the width.
  EXPECT_FLOAT_EQ(pairs[1].src_rect.x, 0.0f);
  EXPECT_FLOAT_EQ(pairs[1].src_rect.width, 1300.0f);
  EXPECT_FLOAT_EQ(pairs[1].dst_rect.width, 1672.0f);
  EXPECT_FLOAT_EQ(pairs[2].dst_rect.x, 1682.0f);
  EXPECT_EQ(pairs[2].src_rect.id, 3);
}

}  // namespace
