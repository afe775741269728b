// Region grouping: the roi_group box arithmetic on the ring, and the grouping operations.

#include <algorithm>
#include <random>
#include <vector>

#include "LayoutTestSupport.h"

namespace {

// Builds a group through plain add_rect, so its box is never wrapped round the ring, and a rect
// that fails the validity check leaves no trace in the result.
roi_group GroupOf(std::vector<rect> rects) {
  roi_group g;
  for (const rect& r : rects) g.add_rect(r);
  return g;
}

std::vector<int> Ids(const roi_group& g) { return {g.ids.begin(), g.ids.end()}; }

TEST(RoiGroupTest, MergeRectAndValidity) {
  // A merged box has whole-pixel edges: the left 10.7 becomes 10, the right edge is 40 + 10 = 50,
  // so the width is 40, and the bottom 35.2 becomes 35. A real union belongs to no single person,
  // hence the id -1.
  ExpectRect(roi_group::merge_rect({10.7f, 5.2f, 20, 30, 4}, {40, 0, 10, 10, 6}), 10, 0, 40, 35, -1);
  // When one side is not valid, the other comes back unchanged and keeps its own id, whichever
  // position it has in the call.
  ExpectRect(roi_group::merge_rect({10, 20, 30, 40, 4}, {0, 0, 0, 0, -1}), 10, 20, 30, 40, 4);
  ExpectRect(roi_group::merge_rect({0, 0, 1, 1, 3}, {10, 20, 30, 40, 4}), 10, 20, 30, 40, 4);
  // Negative edges are clamped to 0 before the size is taken: the union from -5 to 30 gives a
  // width of 30, not 35.
  ExpectRect(roi_group::merge_rect({-5, -5, 10, 10, 1}, {20, 0, 10, 10, 2}), 0, 0, 30, 10, -1);

  roi_group g;
  // A side must be greater than 1 to count: exactly 1.0 is dropped without an error, while 1.01 is
  // accepted.
  g.add_rect({0, 0, 1.0f, 50, 1});
  EXPECT_TRUE(g.empty());
  g.add_rect({0, 0, 1.01f, 50, 2});
  EXPECT_FALSE(g.empty());
  ExpectRect(g.bbox, 0, 0, 1.01f, 50, 2);  // a lone member is the box, with its id
}

// The second rect can be read at 20 or, one turn on, at 3860. The plain union would run from 20 to
// 3800 and be 3780 wide; the shifted one runs from 3700 to 3920, so 220 wins. Only the box uses
// the shifted position, so code that reads the members must expect them at their original x.
TEST(RoiGroupTest, RingEstimateTakesTheNarrowerWrappedBox) {
  roi_group g;
  rect first{3700, 0, 100, 50, 1};
  g.add_rect_360(first, 3840);
  rect r{20, 0, 60, 50, 2};
  g.add_rect_360(r, 3840);
  ExpectRect(g.bbox, 3700, 0, 220, 50, -1);  // runs past the seam
  ExpectRect(g.rects[1], 20, 0, 60, 50, 2);  // the member is stored unshifted
  EXPECT_EQ(Ids(g), (std::vector<int>{1, 2}));

  // Both candidates wider than the ring: the ring itself.
  roi_group wide = GroupOf({{0, 0, 3000, 50, 1}});
  // This rect ends at 4900, so the plain union is already 4900 wide, and moving either box on by
  // 3840 makes it wider still. The estimate is therefore capped at the ring.
  rect far{1000, 0, 3900, 50, 2};
  ExpectRect(wide.estimated_bb_add_rect_360(far, 3840), 0, 0, 3840, 50, -1);
}

// With the last argument true, the group passed in lies to the left of the seam and the receiving
// one is moved on by a turn: 10 to 110 becomes 3850 to 3950. The joined box then starts at 3700
// and is 250 wide.
TEST(RoiGroupTest, MergeAcrossTheSeamStartsAtTheRightHandGroup) {
  roi_group left = GroupOf({{10, 0, 100, 50, 1}});
  const roi_group right = GroupOf({{3700, 0, 120, 50, 2}});
  left.merge(right, 3840, true);
  ExpectRect(left.bbox, 3700, 0, 250, 50, -1);
  EXPECT_EQ(left.rects.size(), 2u);

  // An empty receiver has no box to unite with, so it takes the other group's box, id included,
  // and is not shifted. Merging an empty group into a filled one changes nothing.
  roi_group empty;
  empty.merge(right, 3840, true);
  ExpectRect(empty.bbox, 3700, 0, 120, 50, 2);
  left.merge(roi_group(), 3840, false);
  EXPECT_EQ(left.rects.size(), 2u);
}

std::vector<std::vector<int>> GroupIds(const std::vector<roi_group>& groups) {
  std::vector<std::vector<int>> ids;
  for (const roi_group& g : groups) ids.push_back(Ids(g));
  return ids;
}

TEST_F(LayoutHandlerTest, TwoThresholdsKeepFormerNeighboursTogether) {
  handler_.Init(false, 1920, 640, 1280, 720, 960, 320, false);
  // The list is not in x order, and gaps only make sense between sorted neighbours. With no
  // earlier groups a gap of 40 joins and one of 60 splits, so the narrow threshold of this setup
  // lies above 40 and at most at 60.
  const std::vector<rect> rects{{300, 0, 100, 100, 3}, {0, 0, 100, 100, 1}, {140, 0, 100, 100, 2}};
  std::vector<roi_group> out;
  handler_.frame().grouping.GroupRects_TwoThreshold(out, rects, {});
  EXPECT_EQ(GroupIds(out), (std::vector<std::vector<int>>{{1, 2}, {3}}));  // gaps 40 and 60

  // Persons 2 and 3 shared a group, so their gap of 60 is measured against the wide threshold and
  // now joins. Persons 1 and 2 did not, but their gap of 40 passes the narrow one anyway, which
  // chains all three together.
  const std::vector<roi_group> previous{GroupOf({{0, 0, 100, 100, 1}}), GroupOf({{140, 0, 100, 100, 2},
                                                                                 {300, 0, 100, 100, 3}})};
  out.clear();
  handler_.frame().grouping.GroupRects_TwoThreshold(out, rects, previous);
  EXPECT_EQ(GroupIds(out), (std::vector<std::vector<int>>{{1, 2, 3}}));

  // Invalid rects join no group and make no empty one.
  out.clear();
  handler_.frame().grouping.GroupRects_TwoThreshold(out, {{0, 0, 0.5f, 100, 9}, {900, 0, 100, 100, 4}}, {});
  EXPECT_EQ(GroupIds(out), (std::vector<std::vector<int>>{{4}}));
  out.clear();
  handler_.frame().grouping.GroupRects_TwoThreshold(out, {}, {});
  EXPECT_TRUE(out.empty());
}

// The grouping steps written out the plain way (every member against every earlier rect), as
// the reference the fast grouping must match group for group.
std::vector<roi_group> ReferenceTwoThreshold(const std::vector<rect>& rects, const std::vector<roi_group>& previous,
                                             bool is_360, int W, int thr1, int thr2) {
  // Invalid rects have to go before the first group is started from sorted[0]; otherwise that
  // group could begin empty and have no right edge to measure from.
  std::vector<rect> sorted;
  for (const rect& r : rects)
    if (roi_group::IsValid(r)) sorted.push_back(r);
  // The stable sort keeps rects with the same x in their input order, so the order of joining is
  // well defined for ties too.
  std::stable_sort(sorted.begin(), sorted.end(), [](const rect& a, const rect& b) { return a.x < b.x; });
  std::vector<roi_group> out;
  if (sorted.empty()) return out;
  // For each sorted rect, the index of the first earlier group that holds its id, or -1 for a
  // newcomer. The match is by id alone, so a person keeps his former group however far he has
  // moved.
  std::vector<int> prev(sorted.size(), -1);
  for (size_t i = 0; i < sorted.size(); ++i)
    for (size_t k = 0; k < previous.size() && prev[i] < 0; ++k)
      for (const rect& m : previous[k].rects)
        if (m.id == sorted[i].id) prev[i] = static_cast<int>(k);
  // Group members are copies without an index, so their former group is looked up by id. Rects
  // with a repeated id all have the same prev value, so it does not matter which of them is found.
  auto prev_of = [&](const rect& m) {
    for (size_t i = sorted.size(); i-- > 0;)
      if (sorted[i].id == m.id) return prev[i];
    return -1;
  };
  // The rect is taken by value, so the sorted list stays as it is whatever add_rect_360 does with
  // its argument.
  auto add = [&](roi_group& g, rect r) { is_360 ? g.add_rect_360(r, W) : g.add_rect(r); };
  auto right = [](const rect& r) { return r.x + r.width; };
  roi_group g;
  add(g, sorted[0]);
  for (size_t i = 1; i < sorted.size(); ++i) {
    bool together = false;
    // One former neighbour anywhere in the open group is enough for the wide threshold. The test
    // for prev[i] >= 0 keeps newcomers out: without it two people who both have -1 would count as
    // old neighbours.
    for (const rect& m : g.rects) together = together || (prev[i] >= 0 && prev_of(m) == prev[i]);
    // The gap is measured from the right edge of the whole group, not of its last member, because
    // an earlier wide rect may reach further. An overlap gives a negative gap and joins; a gap
    // equal to the threshold splits.
    if (static_cast<int>(sorted[i].x - right(g.bbox)) < (together ? thr2 : thr1)) {
      add(g, sorted[i]);
    } else {
      out.push_back(g);
      g = roi_group();
      add(g, sorted[i]);
    }
  }
  // The last group is still open here. With nothing in out there is just one run, and no other
  // group it could join across the seam.
  if (is_360 && !out.empty()) {
    bool together = false;
    for (const rect& a : out.front().rects)
      for (const rect& b : g.rects) together = together || prev_of(a) == prev_of(b);
    // Both edges are cut to whole pixels before the subtraction, which can shift the result by
    // almost a pixel. A front group at 10.1 and a right edge of 3810.9 are 39.2 apart, but give 10
    // + 3840 - 3810 = 40 and so miss a threshold of 40.
    if (static_cast<int>(out.front().bbox.x) + W - static_cast<int>(right(g.bbox)) < (together ? thr2 : thr1))
      out.front().merge(g, W, true);
    else
      out.push_back(g);
  } else {
    out.push_back(g);
  }
  // A join at the seam moves the front group's left edge to the far end of the ring, so the groups
  // may no longer be in x order and are sorted again.
  std::stable_sort(out.begin(), out.end(), [](const roi_group& a, const roi_group& b) { return a.bbox.x < b.bbox.x; });
  return out;
}

TEST_F(LayoutHandlerTest, FastTwoThresholdGroupingMatchesTheStepByStepOne) {
  // The fixed seed makes a failing round repeat with the same standard library; the trace below
  // names the round.
  std::mt19937 random(11);
  for (bool is_360 : {false, true}) {
    handler_.Init(is_360, 3840, 640, 1920, 1080, 1920, 320, false);
    handler_.SetROIGroupThreshold(40, 90);
    handler_.DoBufferLayout_ROIPairs();
    for (int round = 0; round < 150; ++round) {
      SCOPED_TRACE(testing::Message() << "360 " << is_360 << " round " << round);
      // Group sizes from 1 to 70 each occur at least twice in the 150 rounds, so the single-rect
      // case is covered as well as crowded ones.
      const int count = 1 + round % 70;
      // The ranges go past both ends of the ring, and sides start at 0.5, so some rects are
      // invalid and have to be filtered out the same way by both implementations.
      std::uniform_real_distribution<float> x(-50.0f, 3850.0f), side(0.5f, 160.0f);
      std::uniform_int_distribution<int> id(1, count);  // repeated ids on purpose
      std::vector<rect> rects;
      for (int i = 0; i < count; ++i) rects.push_back({x(random), 10.0f, side(random), side(random), id(random)});
      // Last frame's groups: the same people, shifted a little, grouped by the reference itself.
      std::vector<rect> moved = rects;
      for (rect& r : moved) r.x += 30.0f;
      // The earlier groups come from the reference, so an error in the fast grouping cannot hide
      // by also shaping its own input.
      const std::vector<roi_group> previous = ReferenceTwoThreshold(moved, {}, is_360, 3840, 40, 90);
      std::vector<roi_group> fast;
      handler_.frame().grouping.GroupRects_TwoThreshold(fast, rects, previous);
      const std::vector<roi_group> expected = ReferenceTwoThreshold(rects, previous, is_360, 3840, 40, 90);
      // A different number of groups ends the test here, before the loop indexes expected with
      // positions of fast.
      ASSERT_EQ(fast.size(), expected.size());
      for (size_t g = 0; g < fast.size(); ++g) {
        EXPECT_EQ(Ids(fast[g]), Ids(expected[g]));
        // The box edges are compared exactly, without a tolerance, so the fast grouping may not
        // round differently from the plain one.
        EXPECT_EQ(fast[g].bbox.x, expected[g].bbox.x);
        EXPECT_EQ(fast[g].bbox.width, expected[g].bbox.width);
      }
    }
  }
}

TEST_F(LayoutHandlerTest, GroupsJoinAcrossTheSeam) {
  InitPanorama360();
  const std::vector<rect> rects{{10, 0, 100, 100, 1}, {1500, 0, 100, 100, 2}, {3700, 0, 120, 100, 3}};
  std::vector<roi_group> out;
  handler_.frame().grouping.GroupRects_TwoThreshold(out, rects, {});
  // The wrap of 30 px joins the last group to the first; the joined box starts at 3700.
  ASSERT_EQ(GroupIds(out), (std::vector<std::vector<int>>{{2}, {1, 3}}));
  ExpectRect(out[1].bbox, 3700, 0, 250, 100, -1);

  // Newcomers at the seam use the wide threshold: 150 px still joins...
  out.clear();
  // The wrap is 50 + 3840 - 3740 = 150. Neither person has a former group, and that counts as
  // being together at the seam.
  handler_.frame().grouping.GroupRects_TwoThreshold(out, {{50, 0, 100, 100, 1}, {3640, 0, 100, 100, 3}}, {});
  EXPECT_EQ(out.size(), 1u);
  // ...but two people who were in different groups need the narrow one.
  const std::vector<roi_group> apart{GroupOf({{50, 0, 100, 100, 1}}), GroupOf({{3640, 0, 100, 100, 3}})};
  out.clear();
  // The rects are the same as before, but the former groups are now 0 and 1. They differ, so the
  // narrow threshold applies and 150 is too far.
  handler_.frame().grouping.GroupRects_TwoThreshold(out, {{50, 0, 100, 100, 1}, {3640, 0, 100, 100, 3}}, apart);
  EXPECT_EQ(out.size(), 2u);

  // The single-threshold form joins at the seam only within the narrow threshold.
  out.clear();
  handler_.frame().grouping.GroupRects(out, {{50, 0, 100, 100, 1}, {3640, 0, 100, 100, 3}});
  EXPECT_EQ(out.size(), 2u);
  out.clear();
  handler_.frame().grouping.GroupRects(out, {{10, 0, 100, 100, 1}, {3750, 0, 60, 100, 3}});  // wrap 40
  EXPECT_EQ(GroupIds(out), (std::vector<std::vector<int>>{{1, 3}}));
}

TEST_F(LayoutHandlerTest, GreedyMergeGivesEachGroupToTheNarrowerSide) {
  handler_.Init(false, 1920, 640, 1280, 720, 960, 320, false);
  // Two groups are already the wanted number, so they pass through unchanged however close they
  // are.
  std::vector<roi_group> two{GroupOf({{0, 0, 100, 50, 1}}), GroupOf({{500, 0, 100, 50, 2}})};
  handler_.frame().grouping.GreedyMergeIntoTwoGroup(two);
  EXPECT_EQ(GroupIds(two), (std::vector<std::vector<int>>{{1}, {2}}));

  std::vector<roi_group> five;
  // The outer groups start the two sides. The one at 600 is the closest decision: with the left
  // side it makes a box of 700, with the right one 600 to 1600, which is 1000, so it goes left.
  for (int i = 0; i < 4; ++i) five.push_back(GroupOf({{200.0f * i, 0, 100, 50, i + 1}}));
  five.push_back(GroupOf({{1500, 0, 100, 50, 5}}));
  handler_.frame().grouping.GreedyMergeIntoTwoGroup(five);
  EXPECT_EQ(GroupIds(five), (std::vector<std::vector<int>>{{1, 2, 3, 4}, {5}}));

  // Equal widths go to the right-hand side.
  std::vector<roi_group> tie{GroupOf({{0, 0, 100, 50, 1}}), GroupOf({{400, 0, 100, 50, 2}}),
                             GroupOf({{800, 0, 100, 50, 3}})};
  // The middle group would give 0 to 500 on the left and 400 to 900 on the right, both 500 wide.
  handler_.frame().grouping.GreedyMergeIntoTwoGroup(tie);
  EXPECT_EQ(GroupIds(tie), (std::vector<std::vector<int>>{{1}, {2, 3}}));
}

TEST_F(LayoutHandlerTest, GreedyMergeOnTheRingSplitsAtTheWidestGap) {
  InitPanorama360();
  std::vector<roi_group> four;
  // The gaps are 900, 900 and 900, and 740 across the seam. The first of the equal widest ones is
  // taken, so the result also fixes how such a tie is broken.
  for (int i = 0; i < 4; ++i) four.push_back(GroupOf({{1000.0f * i, 0, 100, 50, i + 1}}));
  handler_.frame().grouping.GreedyMergeIntoTwoGroup(four);
  // Widest gap after group 0; A grows leftwards across the seam, B rightwards.
  ASSERT_EQ(GroupIds(four), (std::vector<std::vector<int>>{{1, 4}, {2, 3}}));
  // Group 3 joins group 0 read one turn on, at 3840 to 3940, so the box is 3940 - 3000 = 940 wide.
  // Group 2 would stretch A to 1940 but B only to 1100, so B gets it.
  ExpectRect(four[0].bbox, 3000, 0, 940, 50, -1);
  ExpectRect(four[1].bbox, 1000, 0, 1100, 50, -1);
}

TEST_F(LayoutHandlerTest, MergeGroupByDistanceCutsAtTheWidestGaps) {
  handler_.Init(false, 1920, 640, 1280, 720, 960, 320, false);
  std::vector<roi_group> groups{GroupOf({{0, 0, 100, 50, 1}}), GroupOf({{150, 0, 100, 50, 2}}),
                                GroupOf({{800, 0, 100, 50, 3}}), GroupOf({{1000, 0, 100, 50, 4}})};
  // On a flat picture two groups need one cut. The gaps are 50, 550 and 100, so the cut falls
  // between 2 and 3.
  handler_.frame().grouping.MergeGroupByDistance(groups, 2);
  EXPECT_EQ(GroupIds(groups), (std::vector<std::vector<int>>{{1, 2}, {3, 4}}));

  InitPanorama360();
  std::vector<roi_group> ring{GroupOf({{0, 0, 100, 50, 1}}), GroupOf({{1500, 0, 100, 50, 2}}),
                              GroupOf({{3700, 0, 100, 50, 3}})};
  // A ring needs as many cuts as groups, because the last run continues into the first. The gaps
  // are 1400, 2100 and 40 across the seam, and the smallest one stays closed.
  handler_.frame().grouping.MergeGroupByDistance(ring, 2);  // cuts after 0 and 1; the last run wraps onto the first
  EXPECT_EQ(GroupIds(ring), (std::vector<std::vector<int>>{{2}, {1, 3}}));
}

TEST_F(LayoutHandlerTest, OneGroupOnTheRingKeepsItsCutNearThePreviousOne) {
  InitPanorama360();
  // Establish a cut at 3000-3099.
  std::vector<rect> first{{10, 0, 2990, 50, 1}, {3100, 0, 730, 50, 2}};
  handler_.frame().grouping.MergeIntoOneGroup360(first);
  // The cut is an inclusive range of columns: x is the first free one and y the last, one before
  // the next person at 3100.
  EXPECT_EQ(handler_.frame().grouping.group_merge_seam_cut().x, 3000);
  EXPECT_EQ(handler_.frame().grouping.group_merge_seam_cut().y, 3099);

  // Widest gap 400 at 1000, a 350 gap at 3000: 400 < 350 + max(70, 192), the cut stays.
  std::vector<rect> rects{{3350, 0, 450, 50, 3}, {100, 0, 900, 50, 1}, {1400, 0, 1600, 50, 2}};
  const roi_group g = handler_.frame().grouping.MergeIntoOneGroup360(rects);
  // The box starts just after the kept gap and goes round to its other side: 3000 + 3840 - 3350 =
  // 3490.
  ExpectRect(g.bbox, 3350, 0, 3490, 50, -1);
  EXPECT_EQ(Ids(g), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(handler_.frame().grouping.group_merge_seam_cut().x, 3000);
  // The cut keeps its place but takes on the present width of the gap, so the next call compares
  // with where people are now.
  EXPECT_EQ(handler_.frame().grouping.group_merge_seam_cut().y, 3349);
  EXPECT_FLOAT_EQ(rects[0].x, 100.0f);  // the caller's list is sorted

  // Without a previous cut the widest gap wins.
  BufferLayoutHandler fresh(clock_);
  fresh.Init(true, 3840, 640, 1920, 1080, 1920, 320, false);
  ExpectRect(fresh.frame().grouping.MergeIntoOneGroup360(rects).bbox, 1400, 0, 3440, 50, -1);

  // Overlapping people form one run: returned as it is, the cut untouched.
  std::vector<rect> overlapping{{100, 0, 300, 50, 1}, {300, 0, 300, 50, 2}};
  ExpectRect(handler_.frame().grouping.MergeIntoOneGroup360(overlapping).bbox, 100, 0, 500, 50, -1);
  EXPECT_EQ(handler_.frame().grouping.group_merge_seam_cut().x, 3000);

  // A display-mode change forgets the cut.
  handler_.SetDisplayMode(3);
  handler_.DoBufferLayout_ROIPairs();
  // An end below the start is an empty range, which stands for having no cut.
  EXPECT_LT(handler_.frame().grouping.group_merge_seam_cut().y, handler_.frame().grouping.group_merge_seam_cut().x);
}

TEST_F(LayoutHandlerTest, GroupNameTagPrefersTheSpeakerThenTheLargestTaggedMember) {
  InitPanorama360();
  // The areas are 32000 and 12000, so size alone favours person 1. He goes into the first list of
  // SetRects and person 2 into the second, which is what later separates the tracked type from the
  // normal one.
  const rect big{1880, 0, 80, 400, 1}, small{1990, 0, 60, 200, 2};
  const roi_group g = GroupOf({big, small});
  int tag = -1;
  Ketrel_IconType type = 0;
  handler_.SetRects({big}, {small});
  handler_.DoBufferLayout_ROIPairs();
  EXPECT_FALSE(handler_.frame().grouping.GetNameTagIdAndTypeOfGroup(g, tag, type));  // no tags at all

  handler_.AddNameTag(1, "Ann", "", "");
  handler_.AddNameTag(2, "Bob", "", "");
  handler_.DoBufferLayout_ROIPairs();
  ASSERT_TRUE(handler_.frame().grouping.GetNameTagIdAndTypeOfGroup(g, tag, type));
  EXPECT_EQ(tag, 1);
  EXPECT_EQ(type, kIconTypeTracked);

  // The larger member now has no tag and is passed over, so a tag on a smaller member still
  // reaches the group.
  handler_.RemoveNameTag(1);
  handler_.DoBufferLayout_ROIPairs();
  ASSERT_TRUE(handler_.frame().grouping.GetNameTagIdAndTypeOfGroup(g, tag, type));
  EXPECT_EQ(tag, 2);
  EXPECT_EQ(type, kIconTypeNormal);

  // Equal areas: the member nearer the group's centre.
  handler_.AddNameTag(1, "Ann", "", "");
  handler_.DoBufferLayout_ROIPairs();
  // The box runs from 0 to 500 with its centre at 250. The centres of 1 and 2 are at 50 and 200,
  // so 2 is nearer; 3 has no tag and does not compete.
  const roi_group even = GroupOf({{0, 0, 100, 100, 1}, {150, 0, 100, 100, 2}, {400, 0, 100, 100, 3}});
  ASSERT_TRUE(handler_.frame().grouping.GetNameTagIdAndTypeOfGroup(even, tag, type));
  EXPECT_EQ(tag, 2);

  handler_.EnableBeamforming(true);
  // The voice falls within 1990 to 2050, so person 2 is the speaker and wins although his area is
  // less than half of the other's.
  handler_.AddVoiceAngle(true, -7);  // x 2000: the small one
  handler_.DoBufferLayout_ROIPairs();
  ASSERT_TRUE(handler_.frame().grouping.GetNameTagIdAndTypeOfGroup(g, tag, type));
  EXPECT_EQ(tag, 2);
  EXPECT_EQ(type, kIconTypeSpeaking);
}

}  // namespace
