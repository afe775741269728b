// Grid mode with grid merge on, over frames: the two grouping thresholds, the join across the
// seam, pinned people standing alone, groups keeping their cells, and the held group boxes.

#include <vector>

#include "LayoutHandler/GridMode.h"
#include "LayoutTestSupport.h"

namespace {

class GridGroupingTest : public LayoutHandlerTest {
 protected:
  void SetUp() override {
    LayoutHandlerTest::SetUp();
    InitPanorama360();  // output 1920 x 1080, cell gap 10; grid merge is on by default
    handler_.SetDisplayMode(3);
  }
  std::vector<roi_pair> Frame(const std::vector<rect>& people) {
    handler_.SetRects(people, {});
    handler_.DoBufferLayout_ROIPairs();
    return DisplayPairs(1);
  }
  // The member ids of each cell's group, in cell order.
  std::vector<std::vector<int>> CellMembers() const {
    std::vector<std::vector<int>> cells;
    for (const auto& [group, tolerance] : handler_.modes().grid.prev_grid_groups())
      cells.emplace_back(group.ids.begin(), group.ids.end());
    return cells;
  }
};

using Cells = std::vector<std::vector<int>>;

rect At(int id, float x, float w = 200) { return {x, 100, w, 400, id}; }

// Person 2 stands `gap` pixels right of person 1 (x 1000 to 1200).
std::vector<rect> Pair(float gap) { return {At(1, 1000), At(2, 1200 + gap)}; }

TEST_F(GridGroupingTest, FirstFrameComparesNewcomersWithTheWideThreshold) {
  // Nobody was grouped before, so neighbours count as "same previous group": threshold 200.
  // The leftmost person has nobody before him, so no threshold is looked up for him at all.
  struct Case {
    float gap;
    Cells cells;
  };
  for (const Case& c : std::vector<Case>{{150, {{1, 2}}}, {199, {{1, 2}}}, {200, {{1}, {2}}}, {250, {{1}, {2}}}}) {
    handler_.SetDisplayMode(0);  // forget last frame's groups
    Frame({});
    handler_.SetDisplayMode(3);
    const auto pairs = Frame(Pair(c.gap));
    EXPECT_EQ(CellMembers(), c.cells) << c.gap;
    EXPECT_EQ(pairs.size(), c.cells.size()) << c.gap;
  }
  // The one group's box spans both people.
  handler_.SetDisplayMode(0);
  Frame({});
  handler_.SetDisplayMode(3);
  Frame(Pair(150));
  ExpectRect(handler_.modes().grid.prev_grid_groups()[0].first.bbox, 1000, 100, 550, 400, -1);
}

TEST_F(GridGroupingTest, AGroupSplitsOnlyOnAWideGapAndANewcomerJoinsOnlyOnANarrowOne) {
  Frame(Pair(150));
  EXPECT_EQ(CellMembers(), (Cells{{1, 2}}));
  Frame(Pair(190));  // drifting apart within 200: still one group
  EXPECT_EQ(CellMembers(), (Cells{{1, 2}}));
  Frame(Pair(250));
  EXPECT_EQ(CellMembers(), (Cells{{1}, {2}}));
  // Now in different groups: they join again only within 50.
  Frame(Pair(150));
  EXPECT_EQ(CellMembers(), (Cells{{1}, {2}}));
  Frame(Pair(49));
  EXPECT_EQ(CellMembers(), (Cells{{1, 2}}));

  // A newcomer next to a known person counts as different: 50 again.
  Frame({At(1, 1000), At(2, 1249), At(3, 1500)});
  EXPECT_EQ(CellMembers(), (Cells{{1, 2}, {3}}));
  Frame({At(1, 1000), At(2, 1249), At(3, 1490)});
  EXPECT_EQ(CellMembers(), (Cells{{1, 2, 3}}));
}

TEST_F(GridGroupingTest, PeopleOnBothSidesOfTheSeamShareOneCell) {
  Frame({At(1, 3700, 100), At(2, 30, 100)});  // 70 px apart across the seam
  ASSERT_EQ(CellMembers(), (Cells{{1, 2}}));
  // The box starts at the right-hand person and runs past the panorama width.
  ExpectRect(handler_.modes().grid.prev_grid_groups()[0].first.bbox, 3700, 100, 270, 400, -1);

  // A 180-degree camera has no seam.
  handler_.Init(false, 3840, 640, 1920, 1080, 1920, 320, false);
  handler_.SetDisplayMode(0);
  Frame({});
  handler_.SetDisplayMode(3);
  Frame({At(1, 3700, 100), At(2, 30, 100)});
  EXPECT_EQ(CellMembers().size(), 2u);
}

TEST_F(GridGroupingTest, APinnedPersonStandsAloneWithoutSeparatingHisNeighbours) {
  // 1 and 3 are 150 apart with 2 between them.
  const std::vector<rect> people{At(1, 1000), At(2, 1220, 100), At(3, 1350)};
  Frame(people);
  EXPECT_EQ(CellMembers(), (Cells{{1, 2, 3}}));

  handler_.SetDisplayMode(0);
  Frame({});
  handler_.SetDisplayMode(3);
  const int pin = 2;
  handler_.SetPinIds(1, &pin);
  const auto pairs = Frame(people);
  EXPECT_EQ(CellMembers(), (Cells{{2}, {1, 3}}));
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].icon_flags, kIconPin);
  EXPECT_EQ(pairs[1].icon_flags, 0u);

  // The leftmost person pinned: the chain starts at the next one.
  const int left_pin = 1;
  handler_.SetPinIds(1, &left_pin);
  Frame(people);
  EXPECT_EQ(CellMembers()[0], (std::vector<int>{1}));
}

TEST_F(GridGroupingTest, GroupsKeepTheirCellsWhileTheirBoxesOverlapLastFrames) {
  // 2 is larger, so it comes first in the candidate order.
  Frame({At(1, 500), At(2, 2500, 300)});
  EXPECT_EQ(CellMembers(), (Cells{{2}, {1}}));
  // A larger newcomer takes the free third cell.
  Frame({At(1, 500), At(2, 2500, 300), At(3, 1500, 400)});
  EXPECT_EQ(CellMembers(), (Cells{{2}, {1}, {3}}));
  // 1 leaves and 4 enters elsewhere: 4 takes the cell 1 left free.
  Frame({At(4, 3300), At(2, 2500, 300), At(3, 1500, 400)});
  EXPECT_EQ(CellMembers(), (Cells{{2}, {4}, {3}}));
}

TEST_F(GridGroupingTest, WithTwoCellsTheBestCandidatesAreShown) {
  handler_.SetGridModeGridMaximum(2);
  Frame({At(1, 300, 100), At(2, 1000, 300), At(3, 2000, 150), At(4, 3000, 250)});
  EXPECT_EQ(CellMembers(), (Cells{{2}, {4}}));
  EXPECT_EQ(DisplayPairs(1).size(), 2u);
}

TEST_F(GridGroupingTest, HeldBoxesAndTheirStoredTolerances) {
  Frame(Pair(150));
  EXPECT_EQ(handler_.modes().grid.prev_grid_groups()[0].second, 20);  // no previous group at its cell
  Frame({At(1, 1010), At(2, 1360)});                     // within 20: exactly last frame's box
  ExpectRect(handler_.modes().grid.prev_grid_groups()[0].first.bbox, 1000, 100, 550, 400, -1);
  EXPECT_EQ(handler_.modes().grid.prev_grid_groups()[0].second, 21);

  // Different people in that cell share no id with last frame: held against their own box and
  // stored with the maximum.
  Frame({At(7, 2000)});
  ExpectRect(handler_.modes().grid.prev_grid_groups()[0].first.bbox, 2000, 100, 200, 400, 7);
  EXPECT_EQ(handler_.modes().grid.prev_grid_groups()[0].second, 50);
  // ... but a cell beyond last frame's count stores the minimum.
  Frame({At(7, 2000), At(8, 3000)});
  EXPECT_EQ(handler_.modes().grid.prev_grid_groups()[1].second, 20);

  // Beyond the tolerance the box glides 20 % of the way.
  Frame({At(7, 2100), At(8, 3000)});
  EXPECT_FLOAT_EQ(handler_.modes().grid.prev_grid_groups()[0].first.bbox.x, 2020.0f);
  EXPECT_EQ(handler_.modes().grid.prev_grid_groups()[0].second, 20);
}

TEST_F(GridGroupingTest, ASpeakingGroupShowsItsTaggedSpeaker) {
  handler_.EnableBeamforming(true);
  handler_.EnableNameTag(true);
  handler_.AddNameTag(1, "Ann", "Company", "Title");
  handler_.AddVoiceAngle(true, 0);  // x 1920
  const auto pairs = Frame({At(1, 1850, 140), At(2, 2100), At(5, 500)});
  ASSERT_EQ(CellMembers(), (Cells{{1, 2}, {5}}));
  EXPECT_EQ(pairs[0].icon_flags, 2048u);
  EXPECT_EQ(pairs[0].tag_id, 1);
  EXPECT_EQ(pairs[0].edge_flags, kEdgeAll);
  EXPECT_EQ(pairs[1].edge_flags, 0u);
  EXPECT_EQ(pairs[1].tag_id, 5);  // no tag: the box's own id
}

TEST_F(GridGroupingTest, NobodyGivesTheLogoAndForgetsTheGroups) {
  Frame(Pair(150));
  ASSERT_TRUE(handler_.SetDefaultLogo(CORVALLE_DATA_DIR "/fixtures/astronaut.png"));
  EXPECT_TRUE(Frame({}).empty());
  EXPECT_TRUE(handler_.modes().grid.prev_grid_groups().empty());
  const auto logo = DisplayPairs(2);
  ASSERT_EQ(logo.size(), 1u);
  EXPECT_FLOAT_EQ(logo[0].dst_rect.height, 1080.0f);
}

TEST_F(GridGroupingTest, APersonTooSmallToGroupGetsNoCell) {
  const int pin = 9;
  handler_.SetPinIds(1, &pin);
  const auto pairs = Frame({{1000, 100, 0.5f, 400, 9}, At(1, 2000)});
  EXPECT_EQ(CellMembers(), (Cells{{1}}));
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].icon_flags, 0u);
}

TEST(GridGroupingUnitTest, LargestMemberIdOfAGroup) {
  roi_group g;
  EXPECT_EQ(GridMode::GetLargeRectIdOfGroup(g), -1);
  g.add_rect({0, 0, 10, 10, 3});
  g.add_rect({20, 0, 20, 5, 4});  // same area: the first one wins
  g.add_rect({50, 0, 5, 5, 5});
  EXPECT_EQ(GridMode::GetLargeRectIdOfGroup(g), 3);
  g.add_rect({60, 0, 11, 10, 6});
  EXPECT_EQ(GridMode::GetLargeRectIdOfGroup(g), 6);
}

}  // namespace
