/*
 * Checks which text a name tag shows, where the tag lands and which pixels it changes.
 * NameTagLines picks the strings, NameTagRenderer draws them into an NV12 picture, and OverlayPass
 * is driven with whole render sets. The tests give backgrounds distinctive luma values and then
 * find those values in the picture. OverlayImages receives plain pointers into the local
 * Background and Canvas objects, so these must live as long as drawing goes on.
 */
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "LayoutHandler/NameTagLines.h"
#include "LayoutHandler/NameTagRenderer.h"
#include "LayoutHandler/OverlayPass.h"
#include "Nv12TestPicture.h"

namespace {

using Lines = std::vector<std::string>;

// A tag background of uniform luma, or with luma 10 * (column + 1) when `columns` is set.
struct Background {
  int w, h;
  std::vector<uint8_t> nv12;
  Background(int width, int height, uint8_t y, bool columns = false) : w(width), h(height) {
    // NV12 needs w * h luma bytes and half as many for chroma, hence the 3 / 2. The 128 left in
    // the chroma part is neutral, so the tag has no colour.
    nv12.assign(static_cast<size_t>(w) * h * 3 / 2, 128);
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c)
        nv12[static_cast<size_t>(r) * w + c] = columns ? static_cast<uint8_t>(10 * (c + 1)) : y;
  }
  NV12Icon View() const { return {nv12.data(), nullptr, {w, h}}; }
};

// Scratch memory for rendering text. The view points into `bytes`, so a copy of this struct would
// still point at the original's buffer.
struct Canvas {
  std::vector<uint8_t> bytes;
  TextCanvas view;
  Canvas(int w, int h) : bytes(static_cast<size_t>(w) * h) { view = {bytes.data(), {w, h}}; }
};

TEST(NameTagLinesTest, ChoosesLinesPerView) {
  const NameTagLines::LinesMap names = {{1, {"Ann", "Lee"}}, {2, {"Bo"}}, {3, {"Cy"}}, {4, {"Di"}}};
  const NameTagLines::LinesMap company_title = {{1, {"", ""}}, {2, {"Acme", "CTO"}}, {3, {"Acme", ""}},
                                                {4, {"", "CTO"}}};
  const NameTagLines lines(names, company_title);
  struct Case {
    int id;
    int hover;
    bool extra;
    Lines edit;
    Lines display;
  };
  // The hovered tag edits company and title, with the words "Company" and "Title" standing in when
  // both are empty; otherwise the name lines are edited. In the display view `extra` puts company
  // and title before the first name line: both are joined by a space, an empty one is left out,
  // and with both empty the name stands alone. Without `extra` the name lines are shown as they
  // are.
  const std::vector<Case> cases = {
      {1, 1, false, {"Company", "Title"}, {"Ann", "Lee"}},
      {9, 9, true, {"Company", "Title"}, {""}},  // hovered rect without any entry
      {2, 2, true, {"Acme", "CTO"}, {"Acme CTO-Bo"}},
      {2, -1, true, {"Bo"}, {"Acme CTO-Bo"}},
      {3, -1, true, {"Cy"}, {"Acme-Cy"}},
      {4, -1, true, {"Di"}, {"CTO-Di"}},
      {1, -1, true, {"Ann", "Lee"}, {"Ann"}},
      {-1, -1, false, {}, {}},  // nothing hovered is not a hover on id -1
  };
  // The same vector goes through all the calls, so each one has to replace the old content. The
  // last case expects an empty list right after a call that left "Ann" in it.
  Lines out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    lines.EditViewLines(c.id, c.hover, out);
    EXPECT_EQ(out, c.edit);
    lines.DisplayViewLines(c.id, c.extra, out);
    EXPECT_EQ(out, c.display);
  }
}

// Rows and columns where the picture holds `y`, as [first, last] of each.
struct Box {
  // Starts inside out, so the first hit sets all four sides. If nothing is found, it stays that
  // way and equals no real box.
  int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
  bool operator==(const Box&) const = default;
};
Box Find(Nv12TestPicture& p, uint8_t y) {
  Box b;
  for (int r = 0; r < p.height; ++r)
    for (int c = 0; c < p.width; ++c)
      if (p.Y(c, r) == y) b = {std::min(b.x0, c), std::max(b.x1, c), std::min(b.y0, r), std::max(b.y1, r)};
  return b;
}

TEST(NameTagRendererTest, EditTagSitsAboveBelowOrInsideTheRect) {
  const Background background(8, 4, 200);
  OverlayImages images;
  images.edit_tag[1] = background.View();
  struct Case {
    const char* what;
    rect dst;
    rect valid;
    Box box;
  };
  // The tag is 8x4 and the rect covers rows 20 to 29. Above means rows 16 to 19; a range starting
  // at 18 rules that out and moves the tag to 30 to 33. If the range ends at 32, that fails too
  // and the tag goes to 20 to 23 inside the rect. At column 60 the tag would end at 68, so it
  // moves back to 56.
  const std::vector<Case> cases = {
      {"above", {10, 20, 20, 10, 1}, {0, 0, 64, 48, -1}, {10, 17, 16, 19}},
      {"below when above the range", {10, 20, 20, 10, 1}, {0, 18, 64, 30, -1}, {10, 17, 30, 33}},
      {"inside the top when below leaves the range", {10, 20, 20, 10, 1}, {0, 18, 64, 14, -1}, {10, 17, 20, 23}},
      {"left of the range goes to column 0", {10, 20, 20, 10, 1}, {12, 0, 52, 48, -1}, {0, 7, 16, 19}},
      {"past the right end moves left", {60, 20, 4, 10, 1}, {0, 0, 64, 48, -1}, {56, 63, 16, 19}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new picture for each case, because a tag left over from the case before would widen the
    // box that is found. No text canvas is set, and the background still has to be drawn.
    Nv12TestPicture picture(64, 48);
    NameTagRenderer renderer(images);
    rect dst = c.dst;
    renderer.RenderNameTagEditView(picture.data(), 64, 48, {static_cast<int>(dst.x), static_cast<int>(dst.y)},
                                   {"Ann"}, 1, dst, c.valid);
    EXPECT_EQ(Find(picture, 200), c.box);
  }
}

TEST(NameTagRendererTest, WideTextStretchesTheMiddleColumn) {
  const Background background(20, 24, 0, true);
  Canvas canvas(200, 40);
  OverlayImages images;
  images.edit_tag[0] = background.View();
  images.edit_canvas = canvas.view;
  NameTagRenderer renderer(images);
  renderer.SetEditScale(0.5f);
  Nv12TestPicture picture(256, 64);
  rect dst{20, 40, 100, 20, 5};
  renderer.RenderNameTagEditView(picture.data(), 256, 64, {20, 40}, {"Alexandra"}, 0, dst, {0, 0, 256, 64, -1});

  // Row 16 is the tag's top row, above the text: both halves unchanged, the middle repeated.
  std::vector<uint8_t> row;
  // A luma of 0 marks the end of the tag. The ramp starts at 10, so no tag column can be mistaken
  // for that end.
  for (int x = 20; x < 256 && picture.Y(x, 16) != 0; ++x) row.push_back(picture.Y(x, 16));
  ASSERT_GT(row.size(), 22u);
  const size_t stretch = row.size() - 20;
  for (size_t j = 0; j < row.size(); ++j) {
    // For a row of 50 the stretch is 30: columns 0 to 9 map to themselves, 10 to 39 repeat column
    // 10, and 40 to 49 map back to 10 to 19.
    const size_t column = j < 10 ? j : (j < 10 + stretch ? 10 : j - stretch);
    ASSERT_EQ(row[j], 10 * (column + 1)) << j;
  }
  // The text is white and colourless.
  int text_pixels = 0;
  for (int y = 16; y < 40; ++y)
    for (int x = 20; x < 20 + static_cast<int>(row.size()); ++x)
      if (picture.Y(x, y) == 255) {
        ++text_pixels;
        ASSERT_EQ(picture.U(x, y), 128);
      }
  EXPECT_GT(text_pixels, 50);
}

TEST(NameTagRendererTest, HoveredRectShowsCompanyAndTitleOnTheTallBackground) {
  const Background normal(8, 4, 33), tall(8, 8, 77);
  OverlayImages images;
  images.edit_tag[0] = normal.View();
  images.edit_tag_tall[0] = tall.View();
  const NameTagLines::LinesMap names = {{4, {"Ann"}}}, company_title = {{4, {"", ""}}};
  OverlayPass pass(images, names, company_title);
  roi_pair pair;
  pair.src_rect = {0, 0, 64, 48, -1};
  pair.dst_rect = {10, 30, 20, 10, 4};
  pair.icon_flags = 1u << kIconNameTagOutsideShift;
  pair.tag_id = 4;
  // The two rounds differ only in the hovered id, so the change of background comes from hovering
  // alone. The tag ends just above the rect at row 30 both times: 8 rows start at 22, 4 rows at
  // 26.
  for (const int hover : {4, -1}) {
    Nv12TestPicture picture(64, 48);
    render_set set{nullptr, 0, 0, picture.data(), 64, 48, {pair}};
    LayoutDrawSettings settings;
    settings.hover_id = hover;
    pass.SetSettings(settings);
    pass.DrawRenderSetBordersEditView(set, 3);
    if (hover == 4) {
      EXPECT_EQ(Find(picture, 77), (Box{10, 17, 22, 29}));
    } else {
      EXPECT_EQ(Find(picture, 33), (Box{10, 17, 26, 29}));
    }
  }
}

TEST(NameTagRendererTest, DisplayBandDarkensTheCornerAndShortensTheName) {
  // Vertical output factor 1.5: margin 18, thickness 4, font scale 1.8375; the rect is 100 wide.
  Canvas canvas(600, 120);
  OverlayImages images;
  images.display_canvas = canvas.view;
  NameTagRenderer renderer(images);
  renderer.SetVerticalOutputFactor(1.5f);
  Nv12TestPicture picture(160, 96, 100, 200, 40);
  const rect dst{8, 10, 100, 60, 2};
  const std::string name = "Maximilian Alexander";
  renderer.RenderNameTagDisplayView(picture.data(), 160, 96, {name}, dst, dst);

  // The longest prefix that fits 100 - 2 * 18 columns with "..." appended.
  const double font_scale = 1.225f * 1.5f;
  int baseline = 0;
  std::string text;
  cv::Size size;
  // Tries prefixes from one character short of the full name down to the empty one, and the first
  // that fits is the longest. The decrement inside the condition lets n reach 0 without the
  // unsigned value wrapping in the body.
  for (size_t n = name.size(); n-- > 0;) {
    size = cv::getTextSize(name.substr(0, n) + "...", cv::FONT_HERSHEY_SIMPLEX, font_scale, 4, &baseline);
    if (36 + size.width <= 100) {
      text = name.substr(0, n) + "...";
      break;
    }
  }
  ASSERT_FALSE(text.empty());
  // The band is the text plus a margin of 18 on both sides, but no wider than the rect.
  const int bw = std::min(36 + size.width, 100), bh = 36 + size.height;
  cv::Mat band(bh, bw, CV_8UC1, cv::Scalar(0));
  // Draws the expected text separately with the same font values, centred vertically in the band,
  // so the picture can be compared pixel by pixel.
  cv::putText(band, text, {18, bh / 2 + size.height / 2}, cv::FONT_HERSHEY_SIMPLEX, font_scale, cv::Scalar(255), 4,
              cv::LINE_8);
  const int top = std::max(70 - bh, 10);  // never above the rect
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 160; ++x) {
      const bool in_band = x >= 8 && x < 8 + bw && y >= top && y < 70;
      // Three values are possible: 100 outside the band, 255 on the text, and half the old luma,
      // 50, on the rest of the band.
      const uint8_t expected = !in_band ? 100 : band.at<uint8_t>(y - top, x - 8) ? 255 : 50;
      ASSERT_EQ(picture.Y(x, y), expected) << x << "," << y;
    }
  // A chroma pair under four plain pixels is pulled toward 128 four times: 200 -> 132, 40 -> 122.
  EXPECT_EQ(picture.U(8, 68), 132);
  EXPECT_EQ(picture.V(8, 68), 122);
}

// Tags of rects anywhere, with a tall background taller than the text canvas, never touch
// memory outside the picture, the background or the canvas.
TEST(NameTagRendererTest, RandomRectsStayInsideEveryBuffer) {
  const Background normal(40, 12, 90), tall(40, 24, 90);
  Canvas edit_canvas(60, 16), display_canvas(80, 20);
  OverlayImages images;
  for (int kind = 0; kind < 3; ++kind) {
    images.edit_tag[kind] = normal.View();
    images.edit_tag_tall[kind] = tall.View();
  }
  images.edit_canvas = edit_canvas.view;
  images.display_canvas = display_canvas.view;
  const NameTagLines::LinesMap names = {{1, {"Ann"}}, {2, {"Bo Bo Bo Bo", "Lee"}}}, company_title;
  OverlayPass pass(images, names, company_title);
  // The fixed seed repeats the same 2000 rects on each run, so a failure can be reproduced.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> pos(-150.0f, 250.0f), size(-20.0f, 200.0f), scale(0.01f, 2.0f);
  for (int i = 0; i < 2000; ++i) {
    // Every ninth picture has an odd height, which does not divide evenly into chroma rows of two.
    Nv12TestPicture picture(96, i % 9 == 0 ? 63 : 64);
    roi_pair pair;
    // Sizes start at -20 and positions reach well beyond the 96 columns, so empty, inverted and
    // fully outside rects occur along with normal ones.
    pair.src_rect = {pos(rng) / 3, pos(rng) / 3, size(rng), size(rng), -1};
    pair.dst_rect = {pos(rng), pos(rng), size(rng), size(rng), 1};
    pair.icon_flags = 0xFFFu;
    pair.edge_flags = kEdgeAll;
    // Alternates between a tag with one name line and one with two.
    pair.tag_id = 1 + i % 2;
    render_set set{nullptr, 0, 0, picture.data(), 96, picture.height, {pair}};
    LayoutDrawSettings settings;
    settings.is_360 = i % 2 == 0;
    settings.edit_scale = scale(rng);
    settings.output_scale = scale(rng);
    settings.vertical_output_factor = scale(rng);
    pass.SetSettings(settings);
    pass.DrawRenderSetBordersEditView(set, i % 3 == 0 ? 1 : 3);
    pass.DrawRenderSetBordersDisplayView(set, 1);
  }
}

}  // namespace
