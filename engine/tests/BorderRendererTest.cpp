/*
 * Checks which pixels a rect border covers in an NV12 picture: the rows and columns of each side,
 * line width and dashes at several scales, and the behaviour at the seam, at the picture's edges
 * and at a valid row range. A test draws through Draw or DrawInRange, then either compares all
 * bytes with a second picture built by PaintLine or reads single pixels back. Pictures are local
 * to their tests, so only the colour and the helpers are shared.
 */
#include "LayoutHandler/BorderRenderer.h"

#include <random>

#include <gtest/gtest.h>

#include "Nv12TestPicture.h"

namespace {

// In Y, U, V order. PaintLine, ColouredRows and the pixel checks repeat these numbers as literals,
// so they have to change together.
const int3 kColor{200, 30, 220};

rect Rect(float x, float y, float w, float h) { return {x, y, w, h, -1}; }

void Draw(Nv12TestPicture& p, bool is_360, rect r, float scale, int config = 0, unsigned edges = kEdgeAll) {
  BorderRenderer(is_360).RenderRectBorder(p.data(), p.width, p.height, {r}, kColor, scale, config, edges);
}

void DrawInRange(Nv12TestPicture& p, rect valid, rect r, float scale, unsigned edges = kEdgeAll) {
  BorderRenderer(false).RenderRectBorderWithValidRange(p.data(), p.width, p.height, valid, {r}, kColor, scale, 0,
                                                       edges);
}

// Ranges are half open: x0 4 and x1 6 paint columns 4 and 5.
void PaintLine(Nv12TestPicture& p, int x0, int x1, int y0, int y1) { p.Paint(x0, x1, y0, y1, 200, 30, 220); }

// Rows of column `x` (from row 0) that hold the border colour in the Y plane.
std::vector<int> ColouredRows(Nv12TestPicture& p, int x) {
  std::vector<int> rows;
  for (int y = 0; y < p.height; ++y)
    if (p.Y(x, y) == 200) rows.push_back(y);
  return rows;
}

TEST(BorderRendererTest, SolidBorderCoversEvenSidesOfBothPlanes) {
  // Scale 0.2: line width int(2) + 1 made even = 2. Sides: top 2, bottom even(12) = 12,
  // left 4, right even(25) = 24.
  Nv12TestPicture picture(32, 16), expected(32, 16);
  Draw(picture, false, Rect(4.6f, 2.0f, 20.0f, 9.5f), 0.2f);
  PaintLine(expected, 4, 6, 2, 12);    // left
  PaintLine(expected, 22, 24, 2, 12);  // right
  PaintLine(expected, 4, 24, 2, 4);    // top
  PaintLine(expected, 4, 24, 10, 12);  // bottom
  EXPECT_EQ(picture.bytes, expected.bytes);
}

TEST(BorderRendererTest, EdgeFlagsPickTheSides) {
  Nv12TestPicture picture(32, 16), expected(32, 16);
  // The right side is even(4 + 19 + 1) = 24 and the bottom even(2 + 9 + 1) = 12, the same sides as
  // the fractional rect of the test before.
  Draw(picture, false, Rect(4, 2, 19, 9), 0.2f, 0, kEdgeTop | kEdgeRight);
  PaintLine(expected, 4, 24, 2, 4);
  PaintLine(expected, 22, 24, 2, 12);
  EXPECT_EQ(picture.bytes, expected.bytes);
}

TEST(BorderRendererTest, LineWidthAndDashesFollowTheScale) {
  // Line width is int(10 * scale) + 1 made even: 0.5 gives 6, 1/6 gives 2, and 1.0 gives 11, hence
  // 10. The dash is two thirds of the period.
  struct Case {
    float scale;
    int line_width;
    int dash;
    int period;
  };
  for (const Case& c : {Case{0.5f, 6, 48, 72}, Case{1.0f / 6, 2, 16, 24}, Case{1.0f, 10, 96, 144}}) {
    SCOPED_TRACE(c.scale);
    Nv12TestPicture picture(640, 64);
    Draw(picture, false, Rect(0, 0, 639, 63), c.scale, 1, kEdgeTop);
    // Column 0 lies in the first dash, and with only the top edge drawn the coloured run ends
    // after the line width.
    int rows = 0;
    while (picture.Y(0, rows) == 200) ++rows;
    EXPECT_EQ(rows, c.line_width);
    for (int x = 0; x < 640; ++x) {
      const bool on = x % c.period < c.dash;
      ASSERT_EQ(picture.Y(x, 0) == 200, on) << x;
      ASSERT_EQ(picture.U(x, 0) == 30 && picture.V(x, 0) == 220, on) << x;
    }
  }
}

TEST(BorderRendererTest, ScaleBelowOneTenthDrawsNothing) {
  Nv12TestPicture picture(64, 32), untouched(64, 32);
  // By the width rule, int(0.9) + 1 = 1, which made even is 0.
  Draw(picture, false, Rect(4, 4, 40, 20), 0.09f);
  EXPECT_EQ(picture.bytes, untouched.bytes);
}

TEST(BorderRendererTest, DashedVerticalLineCountsFromItsFirstRowInBothPlanes) {
  // Scale 1/6: P 3, D 2; Y rows i mod 24 < 16, chroma rows k mod 12 < 8.
  Nv12TestPicture picture(16, 128);
  Draw(picture, false, Rect(0, 8, 15, 100), 1.0f / 6, 1, kEdgeLeft);
  for (int y = 0; y < 128; ++y) {
    const int i = y - 8;
    // The y >= 8 test has to stay: above the rect i is negative, and a negative remainder would
    // pass as < 16.
    const bool on = y >= 8 && y < 108 && i % 24 < 16;
    ASSERT_EQ(picture.Y(0, y) == 200, on) << y;
  }
  for (int k = 0; k < 64; ++k) {
    const int i = k - 4;
    const bool on = k >= 4 && k < 54 && i % 12 < 8;
    // U takes luma coordinates, so chroma row k is read at 2 * k. The rect's rows 8..107 become
    // chroma rows 4..53.
    ASSERT_EQ(picture.U(0, 2 * k) == 30, on) << k;
  }
}

TEST(BorderRendererTest, BorderAcrossTheSeamContinuesAtTheLeftEdge) {
  // x 3800, width 100: right end even(3901) = 3900 wraps to 60.
  Nv12TestPicture wrapped(3840, 8);
  Draw(wrapped, true, Rect(3800, 0, 100, 7), 0.2f, 0, kEdgeTop);
  for (int x = 0; x < 3840; ++x) ASSERT_EQ(wrapped.Y(x, 0) == 200, x >= 3800 || x < 60) << x;

  Nv12TestPicture flat(3840, 8);
  // The same rect without the wrap: the 60 columns past 3839 are dropped and the left edge stays
  // empty.
  Draw(flat, false, Rect(3800, 0, 100, 7), 0.2f, 0, kEdgeTop);
  for (int x = 0; x < 3840; ++x) ASSERT_EQ(flat.Y(x, 0) == 200, x >= 3800) << x;
}

TEST(BorderRendererTest, RectLeftOfAFlatPictureStartsAtColumnZero) {
  Nv12TestPicture picture(32, 16);
  Draw(picture, false, Rect(-5, 0, 20, 15), 0.2f, 0, kEdgeLeft);
  EXPECT_EQ(picture.Y(0, 4), 200);
  EXPECT_EQ(picture.Y(1, 4), 200);
  EXPECT_EQ(picture.Y(2, 4), 0);
}

TEST(BorderRendererTest, ValidRangeKeepsRowsInside) {
  // Valid rows 100..399, scale 0.5 (line width 6).
  const rect valid = Rect(0, 100, 64, 300);
  {
    SCOPED_TRACE("top above the range: no top line, sides from row 100");
    Nv12TestPicture picture(64, 480);
    // The bottom is even(90 + 199 + 1) = 290, so its 6 rows are 284..289. Column 30 lies between
    // the two sides and meets only the horizontal lines, while column 10 runs down the left side.
    DrawInRange(picture, valid, Rect(10, 90, 40, 199), 0.5f);
    EXPECT_EQ(picture.Y(30, 95), 0);
    EXPECT_EQ(picture.Y(30, 100), 0);
    const std::vector<int> side = ColouredRows(picture, 10);
    ASSERT_FALSE(side.empty());
    EXPECT_EQ(side.front(), 100);
    EXPECT_EQ(side.back(), 289);
    EXPECT_EQ(ColouredRows(picture, 30), (std::vector<int>{284, 285, 286, 287, 288, 289}));
  }
  {
    SCOPED_TRACE("bottom below the range: no bottom line, sides end at row 399");
    Nv12TestPicture picture(64, 480);
    DrawInRange(picture, valid, Rect(10, 90, 40, 400), 0.5f);
    EXPECT_TRUE(ColouredRows(picture, 30).empty());
    EXPECT_EQ(ColouredRows(picture, 10).back(), 399);
  }
  {
    SCOPED_TRACE("bottom just inside the range: the line stays below row 100");
    Nv12TestPicture picture(64, 480);
    // The bottom is even(50 + 51 + 1) = 102, so the line would take rows 96..101, of which only
    // 100 and 101 are valid.
    DrawInRange(picture, valid, Rect(10, 50, 40, 51), 0.5f, kEdgeBottom);
    EXPECT_EQ(ColouredRows(picture, 30), (std::vector<int>{100, 101}));
  }
}

// Rects anywhere, of any size, never write outside the picture (AddressSanitizer checks the
// buffer); a solid border only ever writes its colour.
TEST(BorderRendererTest, RandomRectsStayInsideThePicture) {
  // The fixed seed lets a failing round be repeated.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-300.0f, 300.0f), size(-100.0f, 400.0f), scale(0.0f, 3.0f);
  for (int i = 0; i < 3000; ++i) {
    // Every 13th picture has an odd height. The background luma 1 differs from both 0 and the
    // border's 200, so any other value shows a stray write.
    Nv12TestPicture picture(96, i % 13 == 0 ? 47 : 48, 1, 2, 3);
    const rect valid = Rect(pos(rng) / 4, pos(rng) / 4, size(rng), size(rng));
    const rect r = Rect(pos(rng), pos(rng), size(rng), size(rng));
    // Flat and 360 alternate and every third border is dashed; 2, 3 and 13 share no factor, so all
    // combinations with the odd height occur.
    BorderRenderer(i % 2 == 0)
        .RenderRectBorderWithValidRange(picture.data(), picture.width, picture.height, valid, {r}, kColor,
                                        scale(rng), i % 3 == 0, kEdgeAll);
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) ASSERT_TRUE(picture.Y(x, y) == 1 || picture.Y(x, y) == 200);
  }
}

}  // namespace
