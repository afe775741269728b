// Region fitting: the fit chain, pair emission and the rect widening helpers.

#include <limits>
#include <vector>

#include "LayoutTestSupport.h"

namespace {

roi_pair Staged(rect src, rect dst, float scale) {
  roi_pair p;
  p.src_rect = src;
  p.dst_rect = dst;
  p.scale = scale;
  return p;
}

render_set Set(int src_w, int src_h, int dst_w, int dst_h, std::vector<roi_pair> rois) {
  render_set s;
  s.src_width = src_w;
  s.src_height = src_h;
  s.dst_width = dst_w;
  s.dst_height = dst_h;
  s.rois = std::move(rois);
  return s;
}

struct FitCase {
  const char* name;
  bool is_360;
  int flags;
  roi_pair in;
  rect src, dst;
  float scale;
};

class FitChainTest : public LayoutHandlerTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitChainTest, FittedPair) {
  const FitCase& c = GetParam();
  handler_.Init(c.is_360, 3840, 640, 1920, 1080, 1920, 320, false);
  handler_.SetEnlargeScaleLimit(1.5f);
  handler_.DoBufferLayout_ROIPairs();  // snapshot of the limit
  const render_set in = Set(3840, 640, 1920, 1080, {c.in});
  const render_set out = handler_.frame().fit.PreviewLayout(in, c.flags);
  ASSERT_EQ(out.rois.size(), 1u);
  ExpectRect(out.rois[0].src_rect, c.src.x, c.src.y, c.src.width, c.src.height, c.src.id);
  ExpectRect(out.rois[0].dst_rect, c.dst.x, c.dst.y, c.dst.width, c.dst.height, -1);
  EXPECT_FLOAT_EQ(out.rois[0].scale, c.scale);
  ExpectRect(in.rois[0].src_rect, c.in.src_rect.x, c.in.src_rect.y, c.in.src_rect.width, c.in.src_rect.height,
             c.in.src_rect.id);  // the input set is not changed
}

INSTANTIATE_TEST_SUITE_P(
    Flags, FitChainTest,
    ::testing::Values(
        // Fill grows the source around itself; nothing left to centre.
        FitCase{"fill_center_180", false, 5, Staged({1000, 100, 320, 320, 3}, {0, 0, 640, 360, -1}, 1.0f),
                {840, 80, 640, 360, 3}, {0, 0, 640, 360, -1}, 1.0f},
        // Fill reaches the panorama's top and bottom; centring shrinks the destination's height.
        FitCase{"fill_short_then_center", true, 5, Staged({1000, 100, 960, 540, 7}, {0, 0, 1920, 1080, -1}, 1.5f),
                {840, 0, 1280, 640, 7}, {0, 60, 1920, 960, -1}, 1.5f},
        // No steps: only the crop; the scale follows the source's aspect.
        FitCase{"crop_only", true, 0, Staged({0, 0, 3840, 640, -1}, {0, 0, 1920, 320, -1}, 0.5f),
                {0, 0, 3840, 640, -1}, {0, 0, 1920, 320, -1}, 0.5f},
        // Odd origins go down to even; widths and heights end even.
        FitCase{"even_rounding", true, 0, Staged({101, 51, 300, 201, 1}, {965, 331, 301, 201, -1}, 1.0f),
                {100, 50, 300, 201, 1}, {964, 330, 300, 200, -1}, 1.0f},
        // Enlarge raises the scale up to the limit and re-centres the source.
        // Alone, the crop still fills the destination whatever the limit.
        FitCase{"enlarge_then_crop", true, 16, Staged({1000, 100, 400, 300, 2}, {0, 0, 1920, 1080, -1}, 1.0f),
                {1000, 100, 400, 300, 2}, {0, 0, 1440, 1080, -1}, 3.6f},
        // Enlarge crops into the centre of a source larger than the destination needs.
        FitCase{"enlarge_crops_center", true, 16, Staged({1000, 100, 800, 400, 2}, {0, 0, 1200, 300, -1}, 1.0f),
                {1000, 150, 800, 200, 2}, {0, 0, 1200, 300, -1}, 1.5f},
        FitCase{"enlarge_center", true, 20, Staged({1000, 100, 400, 300, 2}, {0, 0, 1920, 1080, -1}, 1.0f),
                {1000, 100, 400, 300, 2}, {660, 314, 600, 450, -1}, 1.5f},
        // Crop at the right edge of a 180-degree camera.
        FitCase{"crop_at_edge_180", false, 0, Staged({3839, 0, 100, 100, 4}, {0, 0, 100, 100, -1}, 1.0f),
                {3838, 0, 2, 100, 4}, {0, 0, 2, 100, -1}, 1.0f},
        // The crop may run past the seam of a 360-degree panorama.
        FitCase{"crop_past_seam_360", true, 0, Staged({3800, 0, 100, 100, 4}, {0, 0, 100, 100, -1}, 1.0f),
                {3800, 0, 100, 100, 4}, {0, 0, 100, 100, -1}, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayoutHandlerTest, FillWithReduceHeightGivesEverySetTheSmallestFillableHeight) {
  handler_.Init(false, 3840, 640, 1920, 1080, 1920, 320, false);
  handler_.DoBufferLayout_ROIPairs();
  render_set set = Set(3840, 640, 1920, 1080,
                       {Staged({100, 100, 300, 300, 1}, {0, 0, 900, 900, -1}, 1.0f),
                        Staged({2000, 100, 300, 300, 2}, {960, 0, 600, 600, -1}, 2.0f)});
  render_set without = set;
  handler_.frame().fit.FillUpDstRect(set, true);
  // The first can grow to the panorama's 640 rows only; every destination takes that height.
  ExpectRect(set.rois[0].src_rect, 0, 0, 900, 640, 1);
  EXPECT_FLOAT_EQ(set.rois[0].dst_rect.height, 640.0f);
  EXPECT_FLOAT_EQ(set.rois[1].dst_rect.height, 640.0f);
  EXPECT_FLOAT_EQ(set.rois[1].src_rect.y, 90.0f);
  EXPECT_FLOAT_EQ(set.rois[1].src_rect.height, 320.0f);
  handler_.frame().fit.FillUpDstRect(without, false);
  EXPECT_FLOAT_EQ(without.rois[0].dst_rect.height, 900.0f);
  EXPECT_FLOAT_EQ(without.rois[1].dst_rect.height, 600.0f);
}

// Degenerate pairs (from negative sizes that intake keeps, or modes' arithmetic) run through
// every step without undefined conversions; the crop refuses them and they stay in the list.
TEST_F(LayoutHandlerTest, DegeneratePairsSurviveTheWholeChain) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<roi_pair> pairs{
      Staged({100, 100, -50, 200, 1}, {0, 0, 400, 400, -1}, 1.0f),
      Staged({100, 100, 50, 200, 2}, {0, 0, 400, 400, -1}, 0.0f),
      Staged({nan, 100, 50, 200, 3}, {0, 0, 400, 400, -1}, 1.0f),
      Staged({100, 100, 50, 200, 4}, {0, 0, inf, 400, -1}, 1.0f),
      Staged({100, 100, 0, 0, 5}, {0, 0, 0, 0, -1}, 1.0f),
      Staged({3e12f, -3e12f, 50, 50, 6}, {-3e12f, 3e12f, 50, 50, -1}, 1e-30f),
  };
  for (bool is_360 : {true, false}) {
    handler_.Init(is_360, 3840, 640, 1920, 1080, 1920, 320, false);
    for (int flags : {0, 3, 5, 16, 20, 21}) {
      const render_set out = handler_.frame().fit.PreviewLayout(Set(3840, 640, 1920, 1080, pairs), flags);
      EXPECT_EQ(out.rois.size(), pairs.size());
    }
  }
  rect huge{3e12f, 0, 3e12f, 10, 1};
  handler_.frame().fit.EnlargeRectWidth(huge, 1 << 30);
  EXPECT_TRUE(sink_.Contains("Skip roi due to invalid"));
}

TEST_F(LayoutHandlerTest, InvalidPairsAreLoggedKeptAndStillAppended) {
  InitPanorama360();
  handler_.SetDisplayMode(kModeWithoutLayout);
  handler_.DoBufferLayout_ROIPairs();
  handler_.frame().fit.LayoutRect({100, 0, 100, 100, 3}, {1920, 0, 100, 100, -1}, 0, false, 1.0f, 0, -1, 0);
  EXPECT_TRUE(sink_.Contains("Skip roi due to invalid src/dst rect.\n"));
  EXPECT_TRUE(sink_.Contains("id = 3\tsrc_rect(100.000000, 0.000000, 0.000000, 100.000000)\tdst_rect(1920.000000, "
                             "0.000000, 0.000000, 100.000000)\n"));
  handler_.frame().fit.LayoutRect({100, 0, 0.5f, 100, 4}, {0, 0, 100, 100, -1}, 0, false, 1.0f, 0, -1, 0);
  EXPECT_TRUE(sink_.Contains("Skip roi due to invalid src rect.\n"));
  EXPECT_TRUE(sink_.Contains("src crop range(0.500000, 100.000000)\tid = 4"));
  const auto& pairs = handler_.working_display_image_pairs();
  ASSERT_EQ(pairs.size(), 2u);
  ExpectRect(pairs[1].dst_rect, 0, 0, 100, 100, -1);
}

TEST_F(LayoutHandlerTest, LayoutRectTagIdPrecedenceColorAndBorder) {
  InitPanorama360();
  handler_.SetDisplayMode(kModeWithoutLayout);
  handler_.SetRectColor(2, {1, 2, 3});
  handler_.DoBufferLayout_ROIPairs();
  handler_.frame().fit.LayoutRect({0, 0, 100, 100, 5}, {0, 0, 100, 100, 9}, 0, true, 1.0f, 4, -1, 1);
  handler_.frame().fit.LayoutRect({0, 0, 100, 100, -1}, {0, 0, 100, 100, 9}, 0, false, 1.0f, 0, -1, 0);
  handler_.frame().fit.LayoutRect({0, 0, 100, 100, 5}, {0, 0, 100, 100, 9}, 0, false, 1.0f, 0, 3, 0);
  const auto& pairs = handler_.working_display_image_pairs();
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].tag_id, 5);
  EXPECT_EQ(pairs[1].tag_id, 9);
  EXPECT_EQ(pairs[2].tag_id, 3);
  EXPECT_EQ(pairs[0].edge_flags, 15u);
  EXPECT_EQ(pairs[1].edge_flags, 0u);
  EXPECT_EQ(pairs[0].icon_flags, 4u);
  EXPECT_EQ(pairs[0].type, 1);
  EXPECT_EQ(pairs[0].color[0], 1);  // the speaking colour, read live
  EXPECT_EQ(pairs[0].color[2], 3);
}

TEST_F(LayoutHandlerTest, LayoutRectMirrorsTheSourceX) {
  InitPanorama360();
  handler_.SetDisplayMode(kModeWithoutLayout);
  handler_.DoBufferLayout_ROIPairs();
  handler_.EnableMirror(true);
  handler_.frame().fit.LayoutRect({100, 0, 200, 100, 1}, {0, 0, 200, 100, -1}, 0, false, 1.0f, 0, -1, 0);
  handler_.frame().fit.LayoutRect({3800, 0, 100, 100, 2}, {0, 0, 100, 100, -1}, 0, false, 1.0f, 0, -1, 0);
  const auto& pairs = handler_.working_display_image_pairs();
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_FLOAT_EQ(pairs[0].src_rect.x, 3540.0f);
  EXPECT_FLOAT_EQ(pairs[1].src_rect.x, 3780.0f);

  rect r{3800, 0, 100, 10, 1};
  handler_.frame().fit.MirrorRect(r, 3840);
  EXPECT_FLOAT_EQ(r.x, 3780.0f);
}

TEST_F(LayoutHandlerTest, PreviewRectLayoutUsesTheDefaultScaleAndEmitsNothing) {
  InitPanorama360();
  handler_.SetDisplayMode(kModeWithoutLayout);
  handler_.DoBufferLayout_ROIPairs();
  const roi_pair p = handler_.frame().fit.PreviewRectLayout({1000, 100, 960, 540, 7}, {0, 0, 1920, 1080, 2}, 5, true);
  ExpectRect(p.src_rect, 1000, 100, 960, 540, 7);
  EXPECT_FLOAT_EQ(p.scale, 2.0f);
  EXPECT_EQ(p.tag_id, 7);
  EXPECT_EQ(p.edge_flags, 15u);
  EXPECT_EQ(p.color[1], 128);
  EXPECT_EQ(p.type, -1);
  EXPECT_TRUE(handler_.working_display_image_pairs().empty());
}

TEST_F(LayoutHandlerTest, PreviewRectLayoutMinHeightGrowsShortSources) {
  InitPanorama360();
  handler_.SetDisplayMode(kModeWithoutLayout);
  handler_.SetMinSrcHeightScale(0.5f);  // m = 320
  handler_.DoBufferLayout_ROIPairs();
  // A 100-row source is grown to 320 rows about its centre.
  const roi_pair p =
      handler_.frame().fit.PreviewRectLayout_MinHeight({1000, 200, 200, 100, 3}, {0, 0, 640, 640, -1}, 0, true);
  EXPECT_EQ(p.edge_flags, 0u);  // the border argument is ignored
  EXPECT_FLOAT_EQ(p.src_rect.y, 90.0f);
  EXPECT_FLOAT_EQ(p.src_rect.height, 320.0f);
  // A tall enough source comes back as the plain preview.
  const roi_pair q =
      handler_.frame().fit.PreviewRectLayout_MinHeight({1000, 0, 400, 400, 3}, {0, 0, 800, 800, -1}, 0, false);
  EXPECT_FLOAT_EQ(q.src_rect.height, 400.0f);
  EXPECT_FLOAT_EQ(q.scale, 2.0f);
}

TEST_F(LayoutHandlerTest, EnlargeAndScaleRectWidth) {
  struct Case {
    bool is_360;
    rect in;
    int extend;
    float x, w;
  };
  const Case cases[] = {
      {false, {100, 5, 300, 50, 1}, 250, 0, 650},     // clipped at the left edge
      {false, {1700, 5, 100, 50, 1}, 250, 1450, 470},  // clipped at the right edge
      {true, {100, 5, 300, 50, 1}, 250, 1770, 800},    // wraps
      {true, {500, 5, 1800, 50, 1}, 100, 440, 1920},   // wider than the panorama: centred, full width
  };
  for (const Case& c : cases) {
    handler_.Init(c.is_360, 1920, 640, 1920, 1080, 1920, 320, false);
    rect r = c.in;
    handler_.frame().fit.EnlargeRectWidth(r, c.extend);
    EXPECT_FLOAT_EQ(r.x, c.x);
    EXPECT_FLOAT_EQ(r.width, c.w);
    EXPECT_FLOAT_EQ(r.y, 5.0f);
    EXPECT_EQ(r.id, 1);
  }

  handler_.Init(false, 1920, 640, 1920, 1080, 1920, 320, false);
  std::vector<rect> rects{{100, 0, 400, 10, 1}, {1800, 0, 100, 10, 2}};
  handler_.frame().fit.ScaleRectWidth(rects, 2.0f);
  EXPECT_FLOAT_EQ(rects[0].x, 0.0f);
  EXPECT_FLOAT_EQ(rects[0].width, 700.0f);
  EXPECT_FLOAT_EQ(rects[1].x, 1750.0f);
  EXPECT_FLOAT_EQ(rects[1].width, 170.0f);
}

}  // namespace
