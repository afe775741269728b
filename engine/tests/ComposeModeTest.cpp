// Compose mode over frames: banner, cells, pins, the compose maximum, ring order and the stable
// hold and glide of the cell boxes.

#include <vector>

#include "LayoutHandler/ComposeMode.h"
#include "LayoutTestSupport.h"

namespace {

class ComposeModeTest : public LayoutHandlerTest {
 protected:
  void SetUp() override {
    LayoutHandlerTest::SetUp();
    InitPanorama360();  // banner 1920 x 320, cell area (0, 330, 1920, 750)
  }
  std::vector<roi_pair> Frame(const std::vector<rect>& tracked, const std::vector<rect>& untracked = {}) {
    handler_.SetRects(tracked, untracked);
    handler_.DoBufferLayout_ROIPairs();
    return DisplayPairs(1);
  }
};

TEST_F(ComposeModeTest, NobodyGivesTheBannerAndTheLogoCell) {
  auto pairs = Frame({});
  ASSERT_EQ(pairs.size(), 1u);
  ExpectRect(pairs[0].src_rect, 0, 0, 3840, 640, -1);
  ExpectRect(pairs[0].dst_rect, 0, 0, 1920, 320, -1);
  EXPECT_FLOAT_EQ(pairs[0].scale, 0.5f);
  EXPECT_EQ(pairs[0].edge_flags, 0u);
  EXPECT_EQ(pairs[0].tag_id, -1);
  EXPECT_EQ(pairs[0].type, -1);
  EXPECT_EQ(pairs[0].color[0], 169);
  EXPECT_TRUE(DisplayPairs(2).empty());  // no logo loaded
  EXPECT_TRUE(DisplayPairs(3).empty());

  ASSERT_TRUE(handler_.SetDefaultLogo(CORVALLE_DATA_DIR "/fixtures/astronaut.png"));
  Frame({});
  const auto logo = DisplayPairs(2);
  ASSERT_EQ(logo.size(), 1u);
  EXPECT_FLOAT_EQ(logo[0].src_rect.width, 512.0f);
  ExpectRect(logo[0].dst_rect, 0, 330, 1920, 750, -1);

  // The banner starts at the base position and runs across the seam.
  handler_.SetBasePositionSrcXOffset(1000);
  EXPECT_FLOAT_EQ(Frame({})[0].src_rect.x, 1000.0f);
}

TEST_F(ComposeModeTest, CellGeometryForEveryCount) {
  struct Case {
    int count;
    std::vector<float> xs;
    float width_top, width_bottom;
    bool two_rows;
  };
  const rect area{0, 330, 1920, 750, -1};
  const float half = 955, third = 1900.0f / 3.0f, quarter = 472.5f;
  const std::vector<Case> cases{
      {1, {0}, 1920, 1920, false},
      {2, {0, 965}, half, half, false},
      {3, {0, third + 10, 2 * third + 20}, third, third, false},
      {4, {0, 965, 0, 965}, half, half, true},
      {5, {0, 965, 0, third + 10, 2 * third + 20}, half, third, true},
      {6, {0, third + 10, 2 * third + 20, 0, third + 10, 2 * third + 20}, third, third, true},
      {7, {0, third + 10, 2 * third + 20, 0, 482.5f, 965, 1447.5f}, third, quarter, true},
      {8, {0, 482.5f, 965, 1447.5f, 0, 482.5f, 965, 1447.5f}, quarter, quarter, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    std::vector<rect> cells;
    ComposeMode::GetDisplayRects_Full(cells, c.count, 10, area);
    ASSERT_EQ(cells.size(), static_cast<size_t>(c.count));
    const size_t top_count = c.two_rows ? (c.count == 5 ? 2u : c.count == 7 ? 3u : cells.size() / 2) : cells.size();
    for (size_t i = 0; i < cells.size(); ++i) {
      const bool top = i < top_count;
      EXPECT_NEAR(cells[i].x, c.xs[i], 1e-3);
      EXPECT_FLOAT_EQ(cells[i].y, top ? 330.0f : 710.0f);
      EXPECT_NEAR(cells[i].width, top ? c.width_top : c.width_bottom, 1e-3);
      EXPECT_FLOAT_EQ(cells[i].height, c.two_rows ? 370.0f : 750.0f);
      EXPECT_EQ(cells[i].id, -1);
    }
  }
  std::vector<rect> untouched{{1, 2, 3, 4, 5}};
  ComposeMode::GetDisplayRects_Full(untouched, 0, 10, area);
  ComposeMode::GetDisplayRects_Full(untouched, 9, 10, area);
  ASSERT_EQ(untouched.size(), 1u);
  EXPECT_EQ(untouched[0].id, 5);
}

TEST_F(ComposeModeTest, OnePersonFillsTheCellArea) {
  const auto pairs = Frame({{1000, 100, 200, 400, 5}});
  ASSERT_EQ(pairs.size(), 2u);
  ExpectRect(pairs[1].src_rect, 588, 100, 1024, 400, 5);
  ExpectRect(pairs[1].dst_rect, 0, 330, 1920, 750, -1);
  EXPECT_FLOAT_EQ(pairs[1].scale, 1.875f);
  EXPECT_EQ(pairs[1].tag_id, 5);
  EXPECT_EQ(pairs[1].edge_flags, 0u);
  EXPECT_EQ(pairs[1].icon_flags, 0u);
}

TEST_F(ComposeModeTest, BoxIsHeldWhileTheToleranceGrowsAndGlidesBeyondIt) {
  Frame({{1000, 100, 200, 400, 5}});
  // The first frame records the minimum tolerance, 20; each held frame adds one.
  for (int frame = 0; frame < 6; ++frame) {
    const auto pairs = Frame({{1010, 110, 200, 400, 5}});
    ExpectRect(pairs[1].src_rect, 588, 100, 1024, 400, 5);
  }
  // Tolerance 26 now: a 25 px move is still held.
  ExpectRect(Frame({{1025, 125, 200, 400, 5}})[1].src_rect, 588, 100, 1024, 400, 5);
  // 30 px: the box glides 20 % of the way (1006, 106) and the tolerance drops back to 20.
  ExpectRect(Frame({{1030, 130, 200, 400, 5}})[1].src_rect, 594, 106, 1024, 400, 5);
  ExpectRect(Frame({{1030, 130, 200, 400, 5}})[1].src_rect, 598, 110, 1024, 400, 5);

  // On a fresh start a 25 px move on the second frame already glides.
  BufferLayoutHandler fresh(clock_);
  fresh.Init(true, 3840, 640, 1920, 1080, 1920, 320, false);
  fresh.SetRects({{1000, 100, 200, 400, 5}}, {});
  fresh.DoBufferLayout_ROIPairs();
  fresh.SetRects({{1025, 125, 200, 400, 5}}, {});
  fresh.DoBufferLayout_ROIPairs();
  roi_pair pairs[2];
  ASSERT_TRUE(fresh.GetDisplayViewROIPairs(1, 2, pairs));
  EXPECT_FLOAT_EQ(pairs[1].src_rect.x, 592.0f);  // 1005 - 412, made even

  // A mode change forgets the history: the new box is shown as it is.
  handler_.SetDisplayMode(2);
  Frame({{1030, 130, 200, 400, 5}});
  handler_.SetDisplayMode(0);
  ExpectRect(Frame({{1200, 130, 200, 400, 5}})[1].src_rect, 788, 130, 1024, 400, 5);
}

TEST_F(ComposeModeTest, PinnedPeopleComeFirstAndAreNeverGrouped) {
  const std::vector<rect> people{{1000, 100, 200, 400, 5}, {3000, 150, 150, 300, 6}};
  auto pairs = Frame(people);
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[1].tag_id, 5);
  EXPECT_EQ(pairs[2].tag_id, 6);
  ExpectRect(pairs[1].dst_rect, 0, 330, 954, 750, -1);
  ExpectRect(pairs[2].dst_rect, 964, 330, 954, 750, -1);

  const int pins[] = {6, 42};  // 42 names nobody and is skipped
  handler_.SetPinIds(2, pins);
  pairs = Frame(people);
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[1].tag_id, 6);
  EXPECT_EQ(pairs[1].icon_flags, kIconPin);
  EXPECT_EQ(pairs[2].tag_id, 5);
  EXPECT_EQ(pairs[2].icon_flags, 0u);

  // A pinned rect too small to group gets no cell at all.
  const int pin9[] = {9};
  handler_.SetPinIds(1, pin9);
  pairs = Frame({{1000, 100, 200, 400, 5}, {2000, 100, 0.5f, 400, 9}});
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[1].tag_id, 5);

  // Standing next to someone: pinned, he still gets a cell of his own.
  const int pin5[] = {5};
  handler_.SetPinIds(1, pin5);
  pairs = Frame({{1000, 100, 200, 400, 5}, {1210, 100, 200, 400, 7}});
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[1].tag_id, 5);
  EXPECT_EQ(pairs[2].tag_id, 7);
}

TEST_F(ComposeModeTest, ComposeMaximumLimitsTheCells) {
  std::vector<rect> people;
  for (int i = 0; i < 5; ++i) people.push_back({800.0f * i, 100, 100, 300, i + 1});
  EXPECT_EQ(Frame(people).size(), 6u);
  handler_.SetComposeModeGridMaximum(3);
  const auto pairs = Frame(people);
  ASSERT_EQ(pairs.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pairs[1 + i].tag_id, i + 1);
    EXPECT_FLOAT_EQ(pairs[1 + i].dst_rect.height, 750.0f);  // one row
  }
  // People close together share one cell.
  EXPECT_EQ(Frame({{1000, 100, 100, 300, 1}, {1130, 100, 100, 300, 2}}).size(), 2u);
}

TEST_F(ComposeModeTest, CellsRunAroundTheRingFromTheBasePosition) {
  handler_.SetBasePositionSrcXOffset(2000);
  auto pairs = Frame({{1000, 100, 100, 300, 1}, {3000, 100, 100, 300, 2}});
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[1].tag_id, 2);
  EXPECT_EQ(pairs[2].tag_id, 1);
}

TEST_F(ComposeModeTest, GroupJoinedAcrossTheSeamKeepsItsFirstCell) {
  const rect z{10, 100, 80, 300, 2}, y{1500, 100, 80, 300, 3}, x{3740, 100, 80, 300, 1};
  auto pairs = Frame({z, y});
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[1].tag_id, 2);
  // x joins z across the seam; the joined group reaches past the end of the ring but stays first.
  pairs = Frame({z, y, x});
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_GT(pairs[1].src_rect.x, 3000.0f);
  EXPECT_EQ(pairs[2].tag_id, 3);
}

TEST_F(ComposeModeTest, NameTagBitsFollowTheTaggedMember) {
  handler_.EnableNameTag(true);
  handler_.AddNameTag(5, "Ann", "Co", "Lead");
  handler_.AddNameTag(7, "Bob", "", "");
  const auto pairs = Frame({{1000, 100, 200, 400, 5}}, {{3000, 100, 200, 400, 7}, {2000, 100, 200, 400, 8}});
  ASSERT_EQ(pairs.size(), 4u);
  EXPECT_EQ(pairs[1].icon_flags, 1u << 10);  // tracked
  EXPECT_EQ(pairs[1].tag_id, 5);
  EXPECT_EQ(pairs[2].icon_flags, 0u);  // 8 has no tag
  EXPECT_EQ(pairs[2].tag_id, 8);
  EXPECT_EQ(pairs[3].icon_flags, 1u << 9);  // untracked
  EXPECT_EQ(pairs[3].tag_id, 7);
}

}  // namespace
