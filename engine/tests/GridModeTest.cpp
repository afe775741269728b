// Grid mode with grid merge off, over frames: cell geometry, which people get cells and where,
// the held crops with their rising tolerance, speaker borders and tag bits, and cell moves.

#include <cmath>
#include <vector>

#include "LayoutHandler/CellGeometry.h"
#include "LayoutTestSupport.h"

namespace {

class GridModeTest : public LayoutHandlerTest {
 protected:
  void SetUp() override {
    LayoutHandlerTest::SetUp();
    InitPanorama360();  // output 1920 x 1080, cell gap 10
    handler_.SetDisplayMode(3);
    handler_.EnableGridModeMerge(false);
  }
  std::vector<roi_pair> Frame(const std::vector<rect>& tracked, const std::vector<rect>& untracked = {}) {
    handler_.SetRects(tracked, untracked);
    handler_.DoBufferLayout_ROIPairs();
    return DisplayPairs(1);
  }
  static std::vector<int> Ids(const std::vector<roi_pair>& pairs) {
    std::vector<int> ids;
    for (const roi_pair& p : pairs) ids.push_back(p.tag_id);
    return ids;
  }
};

// A person of w x h whose centre is at cx.
rect Person(int id, float cx, float w = 200, float h = 400) { return {cx - w / 2, 100, w, h, id}; }

struct GeometryCase {
  bool nine_cell;
  int count;
  std::vector<int> rows;  // cells per row, top to bottom
  float cw, ch;
};

TEST(GridGeometryTest, RowsAreFilledLeftToRightAndShortRowsCentred) {
  const float W = 1920, H = 1080, m = 8;
  const float half_w = (W - m) * 0.5f, third_w = (W - 2 * m) / 3, quarter_w = (W - 3 * m) * 0.25f;
  const float half_h = (H - m) * 0.5f, third_h = (H - 2 * m) / 3;
  const std::vector<GeometryCase> cases{
      {true, 1, {1}, W, H},           {false, 1, {1}, W, H},
      {true, 2, {2}, half_w, H},      {false, 2, {2}, half_w, H},
      {true, 3, {3}, third_w, 0.8f * H}, {false, 3, {3}, third_w, 0.8f * H},
      {true, 4, {2, 2}, half_w, half_h}, {false, 4, {2, 2}, half_w, half_h},
      {true, 5, {3, 2}, third_w, half_h}, {false, 5, {2, 3}, third_w, half_h},
      {true, 6, {3, 3}, third_w, half_h}, {false, 6, {3, 3}, third_w, half_h},
      {true, 7, {3, 3, 1}, third_w, third_h}, {false, 7, {3, 4}, quarter_w, half_h},
      {true, 8, {3, 3, 2}, third_w, third_h}, {false, 8, {4, 4}, quarter_w, half_h},
      {true, 9, {3, 3, 3}, third_w, third_h}};
  const rect area{0, 0, W, H, -1};
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.nine_cell ? "nine-cell " : "same-size ") << c.count);
    std::vector<rect> cells{{1, 1, 1, 1, 7}};
    if (c.nine_cell) GetDisplayRects_9grid_SameSize(cells, c.count, 8, area);
    else GetDisplayRects_SameSize(cells, c.count, 8, area);
    ASSERT_EQ(cells.size(), static_cast<size_t>(c.count));
    size_t i = 0;
    for (size_t row = 0; row < c.rows.size(); ++row) {
      const int n = c.rows[row];
      const float y = c.count == 3 ? 0.1f * H : static_cast<float>(row) * (c.ch + m);
      const float left = (W - static_cast<float>(n) * c.cw - static_cast<float>(n - 1) * m) * 0.5f;
      for (int k = 0; k < n; ++k, ++i) {
        EXPECT_NEAR(cells[i].x, left + static_cast<float>(k) * (c.cw + m), 1e-3);
        EXPECT_NEAR(cells[i].y, y, 1e-3);
        EXPECT_NEAR(cells[i].width, c.cw, 1e-3);
        EXPECT_NEAR(cells[i].height, c.ch, 1e-3);
        EXPECT_EQ(cells[i].id, -1);
      }
    }
  }
  // The worked three-cell example.
  std::vector<rect> three;
  GetDisplayRects_SameSize(three, 3, 8, area);
  EXPECT_NEAR(three[1].x, 642.667f, 1e-3);
  EXPECT_NEAR(three[2].x, 1285.333f, 1e-3);
  EXPECT_FLOAT_EQ(three[0].y, 108.0f);
  EXPECT_FLOAT_EQ(three[0].height, 864.0f);

  // Counts outside a variant's range leave the list as it was.
  for (int count : {0, 10}) {
    std::vector<rect> cells{{1, 1, 1, 1, 7}};
    GetDisplayRects_9grid_SameSize(cells, count, 8, area);
    EXPECT_EQ(cells.size(), 1u);
  }
  std::vector<rect> cells{{1, 1, 1, 1, 7}};
  GetDisplayRects_SameSize(cells, 9, 8, area);
  EXPECT_EQ(cells.size(), 1u);
}

TEST(GridAnimationTest, EasingCurves) {
  struct Case {
    int easing, frame;
    float expected;
  };
  const std::vector<Case> cases{{0, 1, 0.25f},   {1, 1, 0.0625f}, {2, 1, 0.4375f}, {3, 1, 0.125f},
                                {3, 3, 0.875f},  {7, 1, 0.25f},   {2, 4, 1.0f}};
  for (const Case& c : cases) {
    grid_animation a;
    a.easing = c.easing;
    a.frame = c.frame;
    a.frame_count = 4;
    EXPECT_FLOAT_EQ(a._animation_progress(), c.expected) << c.easing << " " << c.frame;
  }
  grid_animation a;
  a.from = {0, 0, 2, 2, 5};
  a.to = {100, 50, 202, 102, 5};
  a.frame = 2;
  a.frame_count = 4;
  ExpectRect(a.current_rect(), 50, 25, 102, 52, -1);
  a.frame_count = 0;  // a move without length is done, not NaN
  ExpectRect(a.current_rect(), 100, 50, 202, 102, -1);
}

TEST_F(GridModeTest, OnePersonFillsThePicture) {
  const auto pairs = Frame({{1000, 100, 200, 400, 5}});
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_NEAR(pairs[0].src_rect.x, 744.0f, 0.5f);
  EXPECT_NEAR(pairs[0].src_rect.width, 711.11f, 0.01f);
  EXPECT_FLOAT_EQ(pairs[0].scale, 2.7f);
  ExpectRect(pairs[0].dst_rect, 0, 0, 1920, 1080, -1);
  EXPECT_EQ(pairs[0].tag_id, 5);
  EXPECT_EQ(pairs[0].edge_flags, 0u);
  EXPECT_TRUE(DisplayPairs(2).empty());
}

TEST_F(GridModeTest, NobodyGivesTheLogoOverTheWholePicture) {
  ASSERT_TRUE(handler_.SetDefaultLogo(CORVALLE_DATA_DIR "/fixtures/astronaut.png"));
  EXPECT_TRUE(Frame({}).empty());
  const auto logo = DisplayPairs(2);
  ASSERT_EQ(logo.size(), 1u);
  EXPECT_FLOAT_EQ(logo[0].src_rect.width, 512.0f);
  EXPECT_FLOAT_EQ(logo[0].dst_rect.height, 1080.0f);
}

TEST_F(GridModeTest, PinsThenSpeakersThenTheLargest) {
  // Areas: 1 largest ... 5 smallest.
  const std::vector<rect> people{Person(1, 400, 300), Person(2, 1000, 260), Person(3, 1600, 240),
                                 Person(4, 1920, 220), Person(5, 2800, 100)};
  auto pairs = Frame(people);
  EXPECT_EQ(Ids(pairs), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_FLOAT_EQ(pairs[0].dst_rect.width, 954.0f);  // 2 x 2 cells, (1920 - 10) / 2 made even
  EXPECT_FLOAT_EQ(pairs[3].dst_rect.y, 544.0f);  // 545 made even

  handler_.SetDisplayMode(0);
  Frame({});
  handler_.SetDisplayMode(3);
  const int pin = 5;
  handler_.SetPinIds(1, &pin);
  handler_.EnableBeamforming(true);
  handler_.AddVoiceAngle(true, 0);  // x 1920: person 4
  pairs = Frame(people);
  EXPECT_EQ(Ids(pairs), (std::vector<int>{5, 4, 1, 2}));
  EXPECT_EQ(pairs[0].icon_flags, kIconPin);
  EXPECT_EQ(pairs[1].icon_flags, 0u);
  EXPECT_EQ(pairs[1].edge_flags, kEdgeAll);  // the speaker
  EXPECT_EQ(pairs[0].edge_flags, 0u);
}

TEST_F(GridModeTest, TheGridMaximumChoosesTheGeometry) {
  std::vector<rect> seven;
  for (int id = 1; id <= 7; ++id) seven.push_back(Person(id, static_cast<float>(id) * 500, 100));
  // Nine cells at most: rows of 3, 3 and 1, the last cell centred.
  handler_.SetGridModeGridMaximum(9);
  auto pairs = Frame(seven);
  ASSERT_EQ(pairs.size(), 7u);
  const rect& last = pairs[6].dst_rect;
  EXPECT_GT(last.y, 700.0f);
  EXPECT_NEAR(last.x + last.width / 2, 960.0f, 4.0f);  // within the even rounding of the fit
  // Eight at most: three centred over four.
  handler_.SetGridModeGridMaximum(8);
  pairs = Frame(seven);
  ASSERT_EQ(pairs.size(), 7u);
  EXPECT_NEAR(pairs[1].dst_rect.x + pairs[1].dst_rect.width / 2, 960.0f, 4.0f);
  EXPECT_GT(pairs[0].dst_rect.x, 200.0f);
  EXPECT_FLOAT_EQ(pairs[3].dst_rect.x, 0.0f);
}

TEST_F(GridModeTest, PeopleKeepTheirCellsAndNewcomersTakeFreeOnes) {
  EXPECT_EQ(Ids(Frame({Person(5, 1000, 300), Person(6, 3000, 200)})), (std::vector<int>{5, 6}));
  // A larger person enters: 5 and 6 stay in cells 0 and 1.
  EXPECT_EQ(Ids(Frame({Person(5, 1000, 300), Person(6, 3000, 200), Person(7, 2000, 400)})),
            (std::vector<int>{5, 6, 7}));
  // 6 leaves: 7 moves into the free cell; 5 stays first.
  EXPECT_EQ(Ids(Frame({Person(5, 1000, 300), Person(7, 2000, 400)})), (std::vector<int>{5, 7}));

  // A pinned person takes the first cell and frees it when he leaves.
  const int pin = 7;
  handler_.SetPinIds(1, &pin);
  auto pairs = Frame({Person(5, 1000, 300), Person(7, 2000, 400), Person(8, 3000, 100)});
  EXPECT_EQ(Ids(pairs), (std::vector<int>{7, 5, 8}));
  EXPECT_EQ(pairs[0].icon_flags, kIconPin);
  // 5 keeps cell 1; 8's cell 2 is gone, so it takes the free cell 0.
  pairs = Frame({Person(5, 1000, 300), Person(8, 3000, 100)});
  EXPECT_EQ(Ids(pairs), (std::vector<int>{8, 5}));
  EXPECT_EQ(pairs[0].icon_flags, 0u);
}

TEST_F(GridModeTest, AStillPersonKeepsHisCropAndItsToleranceRises) {
  const rect start{1000, 100, 200, 400, 5};
  Frame({start});
  ASSERT_EQ(handler_.modes().grid.prev_grid_cells().size(), 1u);
  EXPECT_EQ(handler_.modes().grid.prev_grid_cells()[0].second, 20);

  // Moves of less than the tolerance keep last frame's crop exactly.
  for (int frame = 1; frame <= 3; ++frame) {
    Frame({{start.x + 15, start.y + 15, start.width, start.height, 5}});
    ExpectRect(handler_.modes().grid.prev_grid_cells()[0].first, 1000, 100, 200, 400, 5);
    EXPECT_EQ(handler_.modes().grid.prev_grid_cells()[0].second, 20 + frame);
  }
  // 22 px is beyond 20 but within the 23 reached: still held.
  Frame({{start.x + 22, start.y, start.width, start.height, 5}});
  EXPECT_FLOAT_EQ(handler_.modes().grid.prev_grid_cells()[0].first.x, 1000.0f);

  // A move beyond the tolerance glides 20 % of the way and the tolerance falls back.
  Frame({{start.x + 100, start.y, start.width, start.height, 5}});
  EXPECT_FLOAT_EQ(handler_.modes().grid.prev_grid_cells()[0].first.x, 1020.0f);
  EXPECT_EQ(handler_.modes().grid.prev_grid_cells()[0].second, 20);

  // The tolerance stops at the maximum.
  for (int frame = 0; frame < 40; ++frame) Frame({{1020, 100, 200, 400, 5}});
  EXPECT_EQ(handler_.modes().grid.prev_grid_cells()[0].second, 50);

  // A glide across the seam takes the short way round.
  handler_.SetDisplayMode(0);
  Frame({});
  handler_.SetDisplayMode(3);
  Frame({{3800, 100, 30, 400, 5}});
  Frame({{10, 100, 30, 400, 5}});
  EXPECT_NEAR(handler_.modes().grid.prev_grid_cells()[0].first.x, 3810.0f, 0.01f);
}

TEST_F(GridModeTest, SpeakerBordersAndNameTagBits) {
  handler_.EnableBeamforming(true);
  handler_.EnableNameTag(true);
  for (int id : {4, 6, 7}) handler_.AddNameTag(id, "Name", "Company", "Title");
  handler_.AddVoiceAngle(true, 0);  // person 4 at x 1920
  // 4 and 6 tracked, 7 not; 8 has no tag.
  auto pairs = Frame({Person(4, 1920, 300), Person(6, 600, 260)}, {Person(7, 3000, 240), Person(8, 3500, 220)});
  ASSERT_EQ(Ids(pairs), (std::vector<int>{4, 6, 7, 8}));
  EXPECT_EQ(pairs[0].icon_flags, 2048u);
  EXPECT_EQ(pairs[0].edge_flags, kEdgeAll);
  EXPECT_EQ(pairs[1].icon_flags, 1024u);
  EXPECT_EQ(pairs[2].icon_flags, 512u);
  EXPECT_EQ(pairs[3].icon_flags, 0u);

  const int pin = 4;
  handler_.SetPinIds(1, &pin);
  handler_.AddVoiceAngle(true, 0);
  pairs = Frame({Person(4, 1920, 300), Person(6, 600, 260)}, {Person(7, 3000, 240), Person(8, 3500, 220)});
  EXPECT_EQ(pairs[0].icon_flags, 2050u);

  // Without beamforming nobody is highlighted.
  handler_.EnableBeamforming(false);
  pairs = Frame({Person(4, 1920, 300)});
  EXPECT_EQ(pairs[0].edge_flags, 0u);
}

TEST_F(GridModeTest, CellsMoveToTheirNewPlaceWhenSomeoneEnters) {
  handler_.EnableGridModeAnimation(true);
  handler_.SetGridModeAnimationSpeed(30);
  // The first cell grows out of its centre.
  Frame({Person(5, 1000)});
  ASSERT_EQ(handler_.modes().grid.grid_animations().size(), 1u);
  ExpectRect(handler_.modes().grid.grid_animations()[0].from, 960, 540, 2, 2, -1);
  EXPECT_EQ(handler_.modes().grid.grid_animations()[0].frame, 0);
  for (int i = 0; i < 40; ++i) Frame({Person(5, 1000)});
  EXPECT_EQ(handler_.modes().grid.grid_animations()[0].frame, 30);
  ExpectRect(Frame({Person(5, 1000)})[0].dst_rect, 0, 0, 1920, 1080, -1);

  // Someone enters: the existing cell starts from where it is towards the left half; the new
  // one grows from the centre of the right half.
  Frame({Person(5, 1000), Person(6, 3000, 100)});
  ASSERT_EQ(handler_.modes().grid.grid_animations().size(), 2u);
  const grid_animation& moved = handler_.modes().grid.grid_animations()[0];
  ExpectRect(moved.from, 0, 0, 1920, 1080, -1);
  ExpectRect(moved.to, 0, 0, 955, 1080, -1);
  EXPECT_EQ(moved.frame, 0);
  ExpectRect(handler_.modes().grid.grid_animations()[1].from, 965 + 955 / 2.0f, 540, 2, 2, -1);

  // One frame later: ease-out progress of 1/30.
  Frame({Person(5, 1000), Person(6, 3000, 100)});
  const float t = 1.0f / 30.0f;
  EXPECT_NEAR(handler_.modes().grid.grid_animations()[0].current_rect().width, 1920 + t * (2 - t) * (955 - 1920), 1e-2);
}

TEST_F(GridModeTest, ALengthChangeKeepsTheShareOfTheMoveDone) {
  handler_.EnableGridModeAnimation(true);
  handler_.SetGridModeAnimationSpeed(30);
  for (int i = 0; i <= 20; ++i) Frame({Person(5, 1000)});
  EXPECT_EQ(handler_.modes().grid.grid_animations()[0].frame, 20);
  handler_.SetGridModeAnimationSpeed(15);
  Frame({Person(5, 1000)});
  // 20 of 30 is 10 of 15, then one more frame.
  EXPECT_EQ(handler_.modes().grid.grid_animations()[0].frame, 11);
  EXPECT_EQ(handler_.modes().grid.grid_animations()[0].frame_count, 15);
}

}  // namespace
