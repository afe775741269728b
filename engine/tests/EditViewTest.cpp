// Edit view: the panorama image pair and one border-and-icon pair per visible rect.

#include <climits>
#include <cmath>
#include <vector>

#include "LayoutTestSupport.h"

namespace {

class EditViewTest : public LayoutHandlerTest {
 protected:
  void SetUp() override {
    LayoutHandlerTest::SetUp();
    InitPanorama360();  // edit view 1920 x 320, edit scale 0.5
  }
  std::vector<roi_pair> EditPairs(int type) {
    int count = -1;
    EXPECT_TRUE(handler_.GetEditViewROIPairCount(type, &count));
    std::vector<roi_pair> pairs(static_cast<size_t>(count));
    if (count > 0) { EXPECT_TRUE(handler_.GetEditViewROIPairs(type, count, pairs.data())); }
    return pairs;
  }
  // One frame and its edit view, as the caller runs them.
  std::vector<roi_pair> Frame(const std::vector<rect>& tracked, const std::vector<rect>& untracked) {
    handler_.SetRects(tracked, untracked);
    handler_.DoBufferLayout_ROIPairs();
    handler_.SetSrcToSubwindow_ROIPairs(3840, 640, 1920, 320);
    return EditPairs(3);
  }
};

TEST_F(EditViewTest, PanoramaFromTheBasePositionAndRectsInEditPixels) {
  handler_.SetBasePositionSrcXOffset(1000);
  const int pins[] = {1};
  handler_.SetPinIds(1, pins);
  handler_.SetDraggingRect(2);
  const rect ignore[] = {{2000, 10, 100, 50, 9}};
  handler_.SetObstacleRects(ignore, 1);
  const auto borders = Frame({{1200, 40, 100, 200, 1}}, {{500, 20, 200, 300, 2}, {10, 10, 0, 30, 3}});

  const auto image = EditPairs(1);
  ASSERT_EQ(image.size(), 1u);
  ExpectRect(image[0].src_rect, 1000, 0, 3840, 640, -1);  // runs across the seam
  ExpectRect(image[0].dst_rect, 0, 0, 1920, 320, -1);
  EXPECT_FLOAT_EQ(image[0].scale, 0.5f);

  ASSERT_EQ(borders.size(), 3u);  // the zero-width rect gets none
  struct Expected {
    rect dst;
    uint32_t icons;
    int type;
    int y;
  };
  const Expected expected[] = {
      {{1670, 10, 100, 150, 2}, kIconAnchorPoint, 0, 149},   // untracked first, dragged
      {{100, 20, 50, 100, 1}, kIconPin, 1, 91},              // tracked, pinned
      {{500, 5, 50, 25, 9}, kIconIgnore, 13, 179}};          // ignore area with its icon
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Expected& e = expected[i];
    ExpectRect(borders[i].dst_rect, e.dst.x, e.dst.y, e.dst.width, e.dst.height, e.dst.id);
    ExpectRect(borders[i].src_rect, 0, 0, 1920, 320, -1);
    EXPECT_EQ(borders[i].icon_flags, e.icons);
    EXPECT_EQ(borders[i].type, e.type);
    EXPECT_EQ(borders[i].color[0], e.y);
    EXPECT_EQ(borders[i].tag_id, e.dst.id);
    EXPECT_EQ(borders[i].edge_flags, 15u);
    EXPECT_FLOAT_EQ(borders[i].scale, 0.0f);
    EXPECT_FALSE(borders[i].is_dashed_line);
  }

  // The one-shot dragging id is gone the next frame; without the icon mask the ignore icon goes.
  handler_.SetSubwindowIconVisible(0);
  const auto next = Frame({{1200, 40, 100, 200, 1}}, {{500, 20, 200, 300, 2}});
  ASSERT_EQ(next.size(), 3u);
  EXPECT_EQ(next[0].icon_flags, 0u);
  EXPECT_EQ(next[2].icon_flags, 0u);

  // Hidden untracked rects and ignore areas; the image pair stays.
  handler_.SetSubwindowRectVisible(2);
  const auto tracked_only = Frame({{1200, 40, 100, 200, 1}}, {{500, 20, 200, 300, 2}});
  ASSERT_EQ(tracked_only.size(), 1u);
  EXPECT_EQ(tracked_only[0].tag_id, 1);
  handler_.EnableSubwindowRectDisplay(false);
  EXPECT_TRUE(Frame({{1200, 40, 100, 200, 1}}, {}).empty());
  EXPECT_EQ(EditPairs(1).size(), 1u);
}

TEST_F(EditViewTest, SpeakersAndNameTags) {
  handler_.EnableBeamforming(true);
  handler_.EnableNameTag(true);
  handler_.AddNameTag(1, "Ann", "", "");
  handler_.AddNameTag(2, "Bob", "", "");
  const rect speaker{1880, 0, 80, 300, 1}, other{500, 0, 80, 300, 2};
  handler_.AddVoiceAngle(true, 0);
  auto pairs = Frame({speaker}, {other});
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].icon_flags, 1u << 6);  // untracked with a tag
  EXPECT_EQ(pairs[0].type, 0);
  EXPECT_EQ(pairs[1].icon_flags, kIconVoiceIndicator | (1u << 8));
  EXPECT_EQ(pairs[1].type, 2);
  EXPECT_EQ(pairs[1].color[0], 169);

  handler_.SetDraggingRect(1);
  pairs = Frame({speaker}, {other});
  EXPECT_EQ(pairs[1].icon_flags, kIconAnchorPoint | (1u << 8));

  handler_.SetSubwindowRectVisible(~4u);  // highlighted speakers hidden
  pairs = Frame({speaker}, {other});
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].tag_id, 2);
  handler_.SetSubwindowRectVisible(~0u);

  // Tracked rect that is not speaking any more, and focus mode 1 with pattern 1 hides the tags.
  handler_.AddVoiceAngle(false, 0);
  clock_.Advance(1000);
  pairs = Frame({speaker}, {other});
  EXPECT_EQ(pairs[1].icon_flags, 1u << 7);
  EXPECT_EQ(pairs[1].type, 1);
  handler_.SetDisplayMode(1);
  pairs = Frame({speaker}, {other});
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].icon_flags, 0u);
  EXPECT_EQ(pairs[1].icon_flags, 0u);
}

TEST_F(EditViewTest, FixedRectsOfFocusAndPictureInPicture) {
  handler_.SetFixedRect(1, {1000, 100, 960, 540, 7});
  handler_.SetFixedRect(7, {200, 40, 400, 200, 8});
  EXPECT_TRUE(Frame({}, {}).empty());  // compose mode shows neither

  handler_.SetDisplayMode(1);
  auto pairs = Frame({}, {});
  ASSERT_EQ(pairs.size(), 1u);
  ExpectRect(pairs[0].dst_rect, 500, 50, 480, 270, 7);
  EXPECT_EQ(pairs[0].icon_flags, kIconAnchorPoint);
  EXPECT_EQ(pairs[0].type, 11);
  handler_.SetFocusModePattern(2);
  EXPECT_TRUE(Frame({}, {}).empty());

  handler_.SetDisplayMode(7);
  pairs = Frame({}, {});
  ASSERT_EQ(pairs.size(), 1u);
  ExpectRect(pairs[0].dst_rect, 100, 20, 200, 100, 8);
  EXPECT_EQ(pairs[0].type, 12);
  handler_.SetSubwindowRectVisible(~(1u << 12));
  EXPECT_TRUE(Frame({}, {}).empty());
}

TEST_F(EditViewTest, MirroredRects) {
  handler_.EnableMirror(true);
  const auto pairs = Frame({}, {{100, 0, 200, 300, 2}});
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_FLOAT_EQ(pairs[0].dst_rect.x, 1770.0f);  // mirrored to 3540, then halved
}

TEST_F(EditViewTest, BannerBandOfACameraWithoutTheFullCircle) {
  handler_.Init(false, 1920, 1080, 1280, 720, 960, 540, false);
  handler_.SetSrcYOffset(200);
  handler_.SetRects({}, {{100, 300, 100, 200, 4}});
  handler_.DoBufferLayout_ROIPairs();
  handler_.SetSrcToSubwindow_ROIPairs(1920, 1080, 960, 540);
  auto pairs = EditPairs(3);
  ASSERT_EQ(pairs.size(), 2u);
  ExpectRect(pairs[0].dst_rect, 0, 100, 960, 160, -1);
  EXPECT_TRUE(pairs[0].is_dashed_line);
  EXPECT_EQ(pairs[0].icon_flags, kIconBannerDrag);
  EXPECT_EQ(pairs[0].type, 10);
  EXPECT_EQ(pairs[0].color[0], 255);
  ExpectRect(EditPairs(1)[0].src_rect, 0, 0, 1920, 1080, -1);  // no base offset here

  handler_.SetDisplayMode(2);  // top-down shows no banner
  handler_.DoBufferLayout_ROIPairs();
  handler_.SetSrcToSubwindow_ROIPairs(1920, 1080, 960, 540);
  EXPECT_EQ(EditPairs(3).size(), 1u);
}

// Rects that are not finite never reach the edit view (they are refused where they come in),
// and a base offset past the panorama, mirrored or negative, still gives the image pair and the
// banner a source x inside it.
TEST_F(EditViewTest, UnusableRectsAndOffsetsAreRefusedOrNormalisedAtIntake) {
  const float nan = std::nanf("");
  const rect obstacles[] = {{nan, 10, 100, 50, 8}, {2000, 10, 100, 50, 9}};
  handler_.SetObstacleRects(obstacles, 2);
  const auto borders = Frame({{nan, 40, 100, 200, 1}, {1200, 40, 100, 200, 2}}, {{500, 20, INFINITY, 300, 3}});
  ASSERT_EQ(borders.size(), 2u);  // rect 2 and obstacle 9
  for (const roi_pair& p : borders) EXPECT_TRUE(std::isfinite(p.dst_rect.x) && std::isfinite(p.dst_rect.width));
  EXPECT_TRUE(sink_.Contains("tracked rects refused"));

  struct Case {
    bool mirror;
    int offset;
  };
  for (const Case c : {Case{false, -500}, Case{true, 5000}, Case{true, INT_MIN}, Case{false, INT_MAX}}) {
    SCOPED_TRACE(c.offset);
    handler_.EnableMirror(c.mirror);
    handler_.SetBasePositionSrcXOffset(c.offset);
    handler_.SetDisplayMode(0);
    Frame({{1200, 40, 100, 200, 2}}, {});
    const float x = EditPairs(1).at(0).src_rect.x;
    EXPECT_GE(x, 0.0f);
    EXPECT_LT(x, 3840.0f);
    const auto banner = DisplayPairs(1).at(0);
    EXPECT_GE(banner.src_rect.x, 0.0f);
    EXPECT_LT(banner.src_rect.x, 3840.0f);
  }
}

TEST_F(EditViewTest, WrongEditSizeIsRefusedButTheFrameIsStillPublished) {
  handler_.SetRects({{1000, 100, 200, 400, 5}}, {});
  handler_.DoBufferLayout_ROIPairs();
  handler_.SetSrcToSubwindow_ROIPairs(3840, 640, 1280, 720);
  EXPECT_TRUE(sink_.Contains("[Layout] Editview resolution is different from init value.\n"));
  EXPECT_TRUE(EditPairs(1).empty());
  EXPECT_TRUE(EditPairs(3).empty());
  EXPECT_EQ(DisplayPairs(1).size(), 2u);

  handler_.SetSrcToSubwindow_ROIPairs(0, 640, 1920, 320);
  EXPECT_TRUE(sink_.Contains("[Layout] Editview source size is invalid.\n"));
  EXPECT_TRUE(EditPairs(1).empty());
}

}  // namespace
