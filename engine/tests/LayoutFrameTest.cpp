// The per-frame pipeline: intake, duplicate report, name tags, dispatch and the queries.

#include <functional>
#include <limits>
#include <vector>

#include "LayoutTestSupport.h"

namespace {

// Drives the handler through whole frames and checks what each one publishes. Rects and name tags
// given to the setters wait until DoBufferLayout_ROIPairs takes them in, filters them, lays out
// the current mode and publishes lists, which the count and pair queries then read. A test
// therefore has to run a frame after its setters before it looks at the results. Init must come
// before the first frame; otherwise the frame is logged as refused and the lists stay empty.
TEST_F(LayoutHandlerTest, FrameBeforeInitializeIsRefusedAndPublishesNothing) {
  handler_.SetRects({{0, 0, 10, 10, 1}}, {});
  handler_.DoBufferLayout_ROIPairs();
  EXPECT_TRUE(sink_.Contains("[BufferLayoutHandler] Not initialized.\n"));
  EXPECT_TRUE(handler_.all_rects().empty());
  for (int type : {1, 2, 3}) EXPECT_TRUE(DisplayPairs(type).empty());
}

// Only an id of -1 or a side of exactly zero drops a rect here. Of the four tracked rects, ids 1
// and 3 stay, the latter with its width of -5, so later steps must cope with negative sizes.
TEST_F(LayoutHandlerTest, IntakeDropsIdMinusOneAndZeroSizesButKeepsNegativeSizes) {
  InitPanorama360();
  handler_.SetRects({{0, 0, 10, 10, 1}, {0, 0, 10, 10, -1}, {0, 0, 0, 10, 2}, {0, 0, -5, 10, 3}},
                    {{0, 0, 10, 0, 4}, {5, 5, 10, 10, 5}});
  handler_.DoBufferLayout_ROIPairs();
  ASSERT_EQ(handler_.tracked_rects().size(), 2u);
  EXPECT_EQ(handler_.tracked_rects()[0].id, 1);
  EXPECT_EQ(handler_.tracked_rects()[1].id, 3);
  ASSERT_EQ(handler_.untracked_rects().size(), 1u);
  ASSERT_EQ(handler_.all_rects().size(), 3u);
  // The combined list holds the tracked rects first and the untracked ones after them: 1, 3, 5.
  EXPECT_EQ(handler_.all_rects()[2].id, 5);

  // Each SetRects call replaces both lists, so empty ones leave nothing behind from the earlier
  // frame.
  handler_.SetRects({}, {});
  handler_.DoBufferLayout_ROIPairs();
  EXPECT_TRUE(handler_.all_rects().empty());
}

TEST_F(LayoutHandlerTest, IntakeDropsRectsWithNonFiniteFields) {
  InitPanorama360();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Each rect has one bad value in a different field: x, y, width, height. The third shows that a
  // width of minus infinity is dropped although finite negative widths are kept. The finite rect
  // with id 5 shows that bad neighbours do not cost a good rect its place.
  handler_.SetRects({{nan, 0, 10, 10, 1}, {0, inf, 10, 10, 2}, {0, 0, -inf, 10, 3}, {0, 0, 10, nan, 4}},
                    {{5, 5, 10, 10, 5}});
  handler_.DoBufferLayout_ROIPairs();
  EXPECT_TRUE(handler_.tracked_rects().empty());
  ASSERT_EQ(handler_.all_rects().size(), 1u);
  EXPECT_EQ(handler_.all_rects()[0].id, 5);
}

// Ids are compared across both lists, so a tracked and an untracked rect sharing id 4 count as
// duplicates. The report only warns; both rects stay in the layout. The interval is inclusive:
// 4999 ms after the first report the second frame is silent, and one more millisecond, 5000 in
// all, lets the third frame report again.
TEST_F(LayoutHandlerTest, DuplicateIdsAreReportedAtMostEveryFiveSeconds) {
  InitPanorama360();
  handler_.SetRects({{1, 2, 3, 4, 4}}, {{5, 6, 7, 8, 4}});
  handler_.DoBufferLayout_ROIPairs();
  const char* kReport = "[Layout] Duplicate rect id is found. Layout may be incorrectly displayed.\n";
  EXPECT_EQ(CountLines(kReport), 1);
  EXPECT_TRUE(sink_.Contains("tracked_rects[0] = (1.000000, 2.000000, 3.000000, 4.000000)\tid = 4\n"));
  EXPECT_TRUE(sink_.Contains("untracked_rects[0] = (5.000000, 6.000000, 7.000000, 8.000000)\tid = 4\n"));
  EXPECT_EQ(handler_.all_rects().size(), 2u);  // nothing removed

  clock_.Advance(4999);
  handler_.DoBufferLayout_ROIPairs();
  EXPECT_EQ(CountLines(kReport), 1);
  clock_.Advance(1);
  handler_.DoBufferLayout_ROIPairs();
  EXPECT_EQ(CountLines(kReport), 2);

  // An empty list reads "N/A".
  clock_.Advance(5000);
  // Two equal ids inside one list are enough for a report. Only the tracked list is empty, hence a
  // single "N/A" line.
  handler_.SetRects({}, {{1, 1, 1, 1, 9}, {2, 2, 2, 2, 9}});
  handler_.DoBufferLayout_ROIPairs();
  EXPECT_EQ(CountLines("N/A\n"), 1);
}

// A name is split at line breaks and only its first two lines are kept, so "Cid" is lost, while a
// leading break leaves an empty first line. Changes queue up until a frame applies them in call
// order, which is why "New" replaces "Old" for id 9.
TEST_F(LayoutHandlerTest, NameTagsApplyInOrderAtTheNextFrame) {
  InitPanorama360();
  handler_.AddNameTag(7, "Ann\nBee\nCid", "Co", "Boss");
  handler_.AddNameTag(8, "\nSecond", "", "");
  handler_.AddNameTag(9, "Old", "", "");
  handler_.AddNameTag(9, "New", "X", "Y");
  EXPECT_TRUE(handler_.name_lines().empty());
  handler_.DoBufferLayout_ROIPairs();
  EXPECT_EQ(handler_.name_lines().at(7), (std::vector<std::string>{"Ann", "Bee"}));
  EXPECT_EQ(handler_.company_title().at(7), (std::vector<std::string>{"Co", "Boss"}));
  EXPECT_EQ(handler_.name_lines().at(8), (std::vector<std::string>{"", "Second"}));
  EXPECT_EQ(handler_.name_lines().at(9), (std::vector<std::string>{"New"}));

  handler_.RemoveNameTag(7);
  // An empty name removes the tag, and the company passed along with it does not keep it alive. Id
  // 9, untouched this time, keeps its tag from the earlier frame.
  handler_.AddNameTag(8, "", "ignored", "");
  handler_.DoBufferLayout_ROIPairs();
  EXPECT_EQ(handler_.name_lines().count(7), 0u);
  EXPECT_EQ(handler_.company_title().count(7), 0u);
  EXPECT_EQ(handler_.name_lines().count(8), 0u);
  EXPECT_EQ(handler_.name_lines().count(9), 1u);
}

// Modes whose layouts live elsewhere answer with empty display lists; so do unknown modes and
// focus patterns.
TEST_F(LayoutHandlerTest, EveryModeAndPatternRunsAFrame) {
  InitPanorama360();
  handler_.SetRects({{1000, 100, 200, 400, 5}}, {});
  // The range goes one step past the known modes, 0 to 9, at both ends.
  for (int mode = -1; mode <= 10; ++mode) {
    for (int pattern : {1, 2, 3, 4}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " pattern " << pattern);
      handler_.SetDisplayMode(mode);
      handler_.SetFocusModePattern(pattern);
      handler_.DoBufferLayout_ROIPairs();
      // An unknown mode is reported back as it was given, not replaced by a known one, and the
      // frame still completes.
      EXPECT_EQ(handler_.render_config().display_mode, mode);
      if (mode == 1 && pattern == 4) { EXPECT_TRUE(DisplayPairs(1).empty()); }
      if (mode < 0 || mode > 9) { EXPECT_TRUE(DisplayPairs(1).empty()); }
      EXPECT_TRUE(DisplayPairs(3).empty());
    }
  }
}

// The dispatch from (mode, focus pattern, grid merge) to a layout, told apart by the shape of
// what it publishes for one scene: four people, two of them standing close, and a fixed focus
// rect. Each row names what only that layout does.
TEST_F(LayoutHandlerTest, EachModeLaysOutItsOwnShape) {
  using Pairs = std::vector<roi_pair>;
  // Full width starting at x = 0 marks the banner or a full panorama view; cells and speaker views
  // fail this test.
  const auto whole_panorama = [](const roi_pair& p) { return p.src_rect.x == 0 && p.src_rect.width == 3840; };
  // The predicate holds indexes into the pairs without bounds checks, so image_pairs must be at
  // least one more than the highest index it reads.
  struct Case {
    int mode, pattern;
    bool merge;
    size_t image_pairs;
    const char* shape;
    std::function<bool(const Pairs&)> holds;
  };
  // The source widths follow from the scene. Persons 1 and 2 span x = 400 to 900, so a merged cell
  // needs a width of at least 500. All four span 400 to 3180, which is 2780 wide, so a view around
  // everybody exceeds 2500. A changed scene needs new limits here.
  const Case cases[] = {
      {0, 1, false, 5, "banner on top, then one cell per group below it",
       [&](const Pairs& p) { return whole_panorama(p[0]) && p[0].dst_rect.y == 0 && p[1].dst_rect.y > p[0].dst_rect.height; }},
      {1, 1, false, 1, "the fixed rect, full screen",
       [](const Pairs& p) { return p[0].src_rect.x == 1500 && p[0].src_rect.width == 960 && p[0].dst_rect.width == 1920; }},
      {1, 2, false, 1, "no voice: the centred panorama", [&](const Pairs& p) { return whole_panorama(p[0]); }},
      {1, 3, false, 1, "one view around everybody", [](const Pairs& p) { return p[0].src_rect.width > 2500; }},
      {2, 1, false, 2, "the two panorama halves stacked",
       [](const Pairs& p) { return p[0].src_rect.width == 1920 && p[1].src_rect.x == 1920 && p[1].dst_rect.y > p[0].dst_rect.y; }},
      {3, 1, false, 4, "one grid cell per person", [](const Pairs& p) { return p[0].dst_rect.width == p[3].dst_rect.width; }},
      {3, 1, true, 3, "the close pair shares a cell", [](const Pairs& p) { return p[1].src_rect.width >= 500; }},
      {4, 1, false, 5, "banner, then all cells in one row",
       [&](const Pairs& p) { return whole_panorama(p[0]) && p[1].dst_rect.y == p[4].dst_rect.y; }},
      {5, 1, false, 2, "the speaker view above the banner",
       [&](const Pairs& p) { return whole_panorama(p[1]) && p[1].dst_rect.y > p[0].dst_rect.y; }},
      {6, 1, false, 3, "banner, then the two groups side by side",
       [&](const Pairs& p) { return whole_panorama(p[0]) && p[1].dst_rect.y == p[2].dst_rect.y; }},
      {7, 1, false, 1, "the small window in the bottom right corner",
       [](const Pairs& p) { return p[0].dst_rect.x + p[0].dst_rect.width == 1920 && p[0].dst_rect.y + p[0].dst_rect.height == 1080; }},
      {8, 1, false, 1, "the whole panorama", [&](const Pairs& p) { return whole_panorama(p[0]); }},
      {9, 1, false, 1, "the speaker view alone, full screen",
       [&](const Pairs& p) { return !whole_panorama(p[0]) && p[0].dst_rect.width == 1920 && p[0].dst_rect.height > 1000; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " pattern " << c.pattern << " merge " << c.merge << ": "
                                    << c.shape);
    // A new handler for each row keeps mode, rects and any running transition of one row out of
    // the next. The clock is shared and just keeps moving forward.
    BufferLayoutHandler handler(clock_);
    handler.Init(true, 3840, 640, 1920, 1080, 1920, 320, false);
    handler.SetRects({{400, 100, 200, 300, 1}, {700, 120, 200, 300, 2}, {2000, 100, 220, 320, 3}},
                     {{3000, 90, 180, 300, 4}});
    handler.SetDisplayMode(c.mode);
    handler.SetFocusModePattern(c.pattern);
    handler.EnableGridModeMerge(c.merge);
    handler.SetFixedRect(1, {1500, 100, 960, 540, -1});
    // The queries below see the third frame's result, so the shape has to hold after the layout
    // has run repeatedly with time passing, not only on a first frame.
    for (int frame = 0; frame < 3; ++frame) {
      clock_.Advance(33);
      handler.DoBufferLayout_ROIPairs();
    }
    int count = -1;
    ASSERT_TRUE(handler.GetDisplayViewROIPairCount(1, &count));
    // Has to stop the test on a mismatch: with fewer pairs than expected, the predicate would read
    // past the end of the vector.
    ASSERT_EQ(static_cast<size_t>(count), c.image_pairs);
    Pairs pairs(c.image_pairs);
    ASSERT_TRUE(handler.GetDisplayViewROIPairs(1, count, pairs.data()));
    EXPECT_TRUE(c.holds(pairs));
    ASSERT_TRUE(handler.GetDisplayViewROIPairCount(2, &count));
    EXPECT_EQ(count, 0);  // the default logo stands in only for an empty scene
  }
}

// The picture is 4:2:0 with 160 * 90 = 14400 luma bytes followed by 7200 chroma bytes, and black
// is luma 0 with chroma 128. The fill value 77 is neither, so a byte that was never written fails
// the comparison. No source picture is given, and the output must be cleared all the same.
TEST_F(LayoutHandlerTest, RenderClearsTheOutputPictureToBlack) {
  handler_.Init(true, 320, 160, 160, 90, 160, 80, false);
  std::vector<uint8_t> out(160 * 90 * 3 / 2, 77);
  handler_.DoBufferLayout(nullptr, out.data(), false);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], i < 160 * 90 ? 0 : 128) << i;
}

// Differs from the capacities under test, which include 0 and -1, so one field can select either
// the count query or the list query.
constexpr int kCount = INT32_MIN;

// A case with a message expects exactly one new log line, at info level. A case without one
// expects silence even if the call is refused.
struct QueryCase {
  const char* name;
  bool edit_view;
  int type;
  bool null_out;
  int capacity;  // kCount: the count query
  bool expect_ok;
  const char* message;  // null: no log line
};

class LayoutQueryTest : public LayoutHandlerTest, public ::testing::WithParamInterface<QueryCase> {};

// The frame runs in the mode without layout and leaves the lists empty. The two LayoutRect calls
// then append to the working list, which the queries do not read until UpdateUserQueryData
// publishes it. Running the frame after them would clear both pairs again.
TEST_P(LayoutQueryTest, ErrorsAndCapacity) {
  const QueryCase& c = GetParam();
  InitPanorama360();
  handler_.SetDisplayMode(kModeWithoutLayout);
  // Two published image pairs.
  handler_.DoBufferLayout_ROIPairs();
  handler_.frame().fit.LayoutRect({0, 0, 100, 100, 1}, {0, 0, 200, 200, -1}, 0, false, 1.0f, 0, -1, 0);
  handler_.frame().fit.LayoutRect({200, 0, 100, 100, 2}, {200, 0, 200, 200, -1}, 0, false, 1.0f, 0, -1, 0);
  handler_.UpdateUserQueryData();
  roi_pair buffer[4];
  // Marks the first entry behind the two published pairs. With a capacity of 4 the query has room
  // to write here but must not.
  buffer[2].tag_id = 1234;
  const size_t before = sink_.Lines().size();
  int count = 0;
  bool ok;
  if (c.capacity == kCount) {
    ok = c.edit_view ? handler_.GetEditViewROIPairCount(c.type, c.null_out ? nullptr : &count)
                     : handler_.GetDisplayViewROIPairCount(c.type, c.null_out ? nullptr : &count);
  } else {
    ok = c.edit_view ? handler_.GetEditViewROIPairs(c.type, c.capacity, c.null_out ? nullptr : buffer)
                     : handler_.GetDisplayViewROIPairs(c.type, c.capacity, c.null_out ? nullptr : buffer);
  }
  EXPECT_EQ(ok, c.expect_ok);
  const auto lines = sink_.Lines();
  if (c.message) {
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_NE(lines.back().first.find(c.message), std::string::npos);
    EXPECT_EQ(lines.back().second, LS_INFO);
  } else {
    EXPECT_EQ(lines.size(), before);
  }
  EXPECT_EQ(buffer[2].tag_id, 1234);  // entries beyond the list are left alone
  // Both pairs are display images, so type 1 of the display view counts 2 and the other accepted
  // lists count 0.
  if (ok && c.capacity == kCount) { EXPECT_EQ(count, c.type == 1 && !c.edit_view ? 2 : 0); }
  // The list queries that succeed ask for display type 1. Their second pair was given no tag of
  // its own and takes 2 from its source rect's id.
  if (ok && c.capacity != kCount) { EXPECT_EQ(buffer[1].tag_id, 2); }
}

// A capacity of zero or less is refused silently and before the pointer is looked at: -1 together
// with a null buffer logs nothing, while 4 with a null buffer logs the null pointer. A capacity of
// 1 for two pairs is an error, not a partial copy. Type 2 exists for the display view but not for
// the edit view.
INSTANTIATE_TEST_SUITE_P(
    Queries, LayoutQueryTest,
    ::testing::Values(QueryCase{"display_count_1", false, 1, false, kCount, true, nullptr},
                      QueryCase{"display_count_3", false, 3, false, kCount, true, nullptr},
                      QueryCase{"display_count_0", false, 0, false, kCount, false,
                                "Failed to get data due to unsupported type.\n"},
                      QueryCase{"display_count_4", false, 4, false, kCount, false,
                                "Failed to get data due to unsupported type.\n"},
                      QueryCase{"display_count_null", false, 1, true, kCount, false,
                                "Failed to get data due to null pointer.\n"},
                      QueryCase{"edit_count_2", true, 2, false, kCount, false,
                                "Failed to get data due to unsupported type.\n"},
                      QueryCase{"edit_count_3", true, 3, false, kCount, true, nullptr},
                      QueryCase{"pairs_capacity_0", false, 1, false, 0, false, nullptr},
                      QueryCase{"pairs_capacity_negative", false, 1, true, -1, false, nullptr},
                      QueryCase{"pairs_null", false, 1, true, 4, false, "Failed to get data due to null pointer.\n"},
                      QueryCase{"pairs_type", false, 5, false, 4, false,
                                "Failed to get data due to unsupported type.\n"},
                      QueryCase{"edit_pairs_type_2", true, 2, false, 4, false,
                                "Failed to get data due to unsupported type.\n"},
                      QueryCase{"pairs_capacity_too_small", false, 1, false, 1, false,
                                "Failed to get data due to incorrect size.\n"},
                      QueryCase{"pairs_exact_capacity", false, 1, false, 2, true, nullptr},
                      QueryCase{"pairs_larger_capacity", false, 1, false, 4, true, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayoutHandlerTest, EachFrameStartsFromEmptyWorkingLists) {
  InitPanorama360();
  handler_.SetDisplayMode(kModeWithoutLayout);
  handler_.DoBufferLayout_ROIPairs();
  handler_.frame().fit.LayoutRect({0, 0, 100, 100, 1}, {0, 0, 200, 200, -1}, 0, false, 1.0f, 0, -1, 0);
  // Proves that there is something to clear; without it the empty result below would say nothing.
  ASSERT_EQ(handler_.working_display_image_pairs().size(), 1u);
  handler_.DoBufferLayout_ROIPairs();
  EXPECT_TRUE(DisplayPairs(1).empty());
}

// A null output, an unsupported data id and a mode that has no such data are each refused with
// their own log line.
TEST_F(LayoutHandlerTest, GetDataIntErrors) {
  int out = 55;
  EXPECT_FALSE(handler_.GetDataInt(0, nullptr));
  EXPECT_TRUE(sink_.Contains("[Layout] Failed to get data. Invalid pointer to output.\n"));
  EXPECT_FALSE(handler_.GetDataInt(1, &out));
  EXPECT_TRUE(sink_.Contains("[Layout] Failed to get data. Specified data is not supported.\n"));
  EXPECT_FALSE(handler_.GetDataInt(0, &out));
  EXPECT_TRUE(sink_.Contains("[Layout] Failed to get data. Incorrect display mode(0)\n"));

  InitPanorama360();
  handler_.SetDisplayMode(7);
  handler_.DoBufferLayout_ROIPairs();
  const size_t lines = sink_.Lines().size();
  // Mode 7 passes the mode check, so the missing rect is an ordinary "no answer": false, no log
  // line, and the caller's 55 left as it was.
  EXPECT_FALSE(handler_.GetDataInt(0, &out));  // no focused rect
  EXPECT_EQ(sink_.Lines().size(), lines);
  EXPECT_EQ(out, 55);
}

}  // namespace
