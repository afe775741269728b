// Grouping by preview crop and the grid and compose variants built on it.

#include <vector>

#include "LayoutTestSupport.h"

namespace {

class PreviewGroupingTest : public LayoutHandlerTest {
 protected:
  void SetUp() override {
    LayoutHandlerTest::SetUp();
    InitPanorama360();
    handler_.SetDisplayMode(kModeWithoutLayout);
  }
  // Runs a frame that lays out nothing, so that the frame's rects and snapshot are in place.
  void Intake(const std::vector<rect>& people) {
    handler_.SetRects(people, {});
    handler_.DoBufferLayout_ROIPairs();
  }
  static std::vector<std::vector<int>> Members(const std::vector<roi_group>& groups,
                                               const std::vector<preview_group_info>& infos) {
    std::vector<std::vector<int>> out;
    for (const preview_group_info& info : infos) {
      const roi_group& g = groups[static_cast<size_t>(info.group_index)];
      out.emplace_back(g.ids.begin(), g.ids.end());
    }
    return out;
  }
  const rect area_{0, 0, 1920, 1080, -1};
};

using GroupList = std::vector<std::vector<int>>;

rect At(int id, float x, float w = 200) { return {x, 100, w, 400, id}; }

TEST_F(PreviewGroupingTest, APersonJoinsTheGroupWhoseCropAlreadyShowsMostOfHim) {
  Intake({});
  // The crop of person 1 (x 1000 to 1200) at scale 2.7 is 711 px wide around x 1100: it covers
  // two thirds of person 2 at x 1250, and none of person 3 at x 1500.
  const std::vector<rect> rects{At(1, 1000), At(2, 1250), At(3, 1500)};
  std::vector<roi_group> groups;
  std::vector<preview_group_info> infos;
  int pinned = 0;
  handler_.frame().preview_grouping.GroupRectsByPreview(groups, infos, rects, {0, 1, 2}, {}, pinned, area_, 5);
  EXPECT_EQ(Members(groups, infos), (GroupList{{1, 2}, {3}}));
  EXPECT_GT(infos[0].preview_rect.x + infos[0].preview_rect.width, 1450.0f);  // recomputed from the new box

  // A pinned rect stands alone with an empty preview, and others never join it.
  pinned = 1;
  handler_.frame().preview_grouping.GroupRectsByPreview(groups, infos, rects, {1, 0, 2}, {0}, pinned, area_, 5);
  EXPECT_EQ(Members(groups, infos), (GroupList{{2}, {1}, {3}}));
  EXPECT_EQ(pinned, 1);
  ExpectRect(infos[0].preview_rect, 0, 0, 0, 0, -1);
  EXPECT_TRUE(infos[1].highlighted);  // person 1 is speaking

  // A pinned rect too small to group gives no group.
  pinned = 1;
  const std::vector<rect> tiny{{1000, 100, 1, 400, 7}, At(3, 1500)};
  handler_.frame().preview_grouping.GroupRectsByPreview(groups, infos, tiny, {0, 1}, {}, pinned, area_, 5);
  EXPECT_EQ(Members(groups, infos), (GroupList{{3}}));
  EXPECT_EQ(pinned, 0);
}

TEST_F(PreviewGroupingTest, TheOrderTakesPinsFirstAndTheRestByIndex) {
  const int pins[] = {3, 42};
  handler_.SetPinIds(2, pins);
  Intake({});
  const std::vector<rect> rects{At(1, 3000), At(2, 100), At(3, 1500)};
  std::vector<roi_group> groups;
  std::vector<preview_group_info> infos;
  int pinned = -1;
  handler_.frame().preview_grouping.GroupRectsByPreview(groups, infos, pinned, rects, area_, 5);
  EXPECT_EQ(pinned, 1);
  EXPECT_EQ(Members(groups, infos), (GroupList{{3}, {1}, {2}}));
  EXPECT_EQ(CountLines("Pinned rect is not found. pin_id=42"), 1);
}

TEST_F(PreviewGroupingTest, GridByPreviewLaysOutGroupsAndHoldsThemByPosition) {
  Intake({At(1, 1000), At(2, 1250), At(3, 3000)});
  handler_.modes().grid.GridModeLayout_GroupByPreview();
  const auto& pairs = handler_.working_display_image_pairs();
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_FLOAT_EQ(pairs[0].dst_rect.width, 954.0f);
  ASSERT_EQ(handler_.modes().grid.prev_grid_groups().size(), 2u);
  EXPECT_EQ(handler_.modes().grid.prev_grid_groups()[0].second, 20);

  Intake({At(1, 1005), At(2, 1255), At(3, 3000)});
  handler_.modes().grid.GridModeLayout_GroupByPreview();
  ExpectRect(handler_.modes().grid.prev_grid_groups()[0].first.bbox, 1000, 100, 450, 400, -1);
  EXPECT_EQ(handler_.modes().grid.prev_grid_groups()[0].second, 21);
}

TEST_F(PreviewGroupingTest, ComposeByPreviewOrdersGroupsAroundTheRing) {
  const int pin = 3;
  handler_.SetPinIds(1, &pin);
  Intake({At(1, 2000), At(2, 500), At(3, 3000)});
  const rect area{0, 330, 1920, 750, -1};
  handler_.modes().compose.ComposeModeLayout_Bottom_Group(area);
  const auto& pairs = handler_.working_display_image_pairs();
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].tag_id, 3);
  EXPECT_EQ(pairs[0].icon_flags, kIconPin);
  EXPECT_EQ(pairs[1].tag_id, 2);
  EXPECT_EQ(pairs[2].tag_id, 1);
  for (const roi_pair& p : pairs) EXPECT_GE(p.dst_rect.y, 330.0f);
}

}  // namespace
