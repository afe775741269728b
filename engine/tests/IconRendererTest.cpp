/*
 * Draws small NV12 icons through IconRenderer and, except in the random test, reads luma and
 * chroma bytes back, so that blending, placement, the wrap at the seam and the cut at the borders
 * show as exact numbers. TestIcon builds the icon planes and Row reads back one picture line.
 * RenderIcon gets its icon as an argument, while the wrappers take theirs from the OverlayImages
 * given to the renderer.
 */
#include "LayoutHandler/IconRenderer.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Nv12TestPicture.h"

namespace {

// An icon whose luma tells its columns apart: Y = 10 * (column + 1), U 60, V 70.
struct TestIcon {
  int w, h;
  std::vector<uint8_t> nv12, alpha;

  // Width and height must be even: the chroma loop writes U and V in pairs, and for 2 x 1 the
  // buffer has 3 bytes while V would go to index 3. The luma stays distinct only while base *
  // width fits a byte, so base 10 allows 25 columns.
  TestIcon(int width, int height, uint8_t a = 255, uint8_t base = 10) : w(width), h(height) {
    nv12.resize(static_cast<size_t>(w) * h * 3 / 2);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) nv12[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(base * (x + 1));
    for (size_t i = static_cast<size_t>(w) * h; i < nv12.size(); i += 2) {
      nv12[i] = 60;
      nv12[i + 1] = 70;
    }
    alpha.assign(static_cast<size_t>(w) * h, a);
  }
  // The view only points into this object's vectors, so the TestIcon must outlive every use of the
  // view.
  NV12Icon View() const { return {nv12.data(), alpha.data(), {w, h}}; }
};

std::vector<uint8_t> Row(Nv12TestPicture& p, int y) {
  std::vector<uint8_t> row;
  for (int x = 0; x < p.width; ++x) row.push_back(p.Y(x, y));
  return row;
}

TEST(IconRendererTest, BlendsLumaOnceAndChromaOncePerCoveredPixel) {
  // alpha 128: Y int(200 * 0.50196) + int(100 * 0.49804) = 100 + 49 = 149. The chroma pair under
  // the 2 x 2 icon is blended four times: U 100 -> 149 -> 174 -> 186 -> 192.
  OverlayImages images;
  std::vector<uint8_t> icon = {200, 200, 200, 200, 200, 180};
  std::vector<uint8_t> alpha(4, 128);
  Nv12TestPicture picture(8, 4, 100, 100, 100);
  IconRenderer(images).RenderIcon(picture.data(), 8, 4, icon.data(), alpha.data(), {2, 2}, {3, 1});
  for (int x : {2, 3})
    for (int y : {0, 1}) EXPECT_EQ(picture.Y(x, y), 149);
  EXPECT_EQ(picture.U(2, 0), 192);
  EXPECT_EQ(picture.Y(1, 0), 100);
  EXPECT_EQ(picture.Y(4, 0), 100);
  EXPECT_EQ(picture.U(4, 0), 100);
}

TEST(IconRendererTest, WithoutAlphaThePictureIsReplaced) {
  OverlayImages images;
  const TestIcon icon(4, 2);
  Nv12TestPicture picture(8, 4, 100, 100, 100);
  // Centre (4, 3) with size 4 x 2 gives left 2 and top 2, so the icon covers columns 2 to 5 of
  // rows 2 and 3.
  IconRenderer(images).RenderIcon(picture.data(), 8, 4, icon.nv12.data(), nullptr, {4, 2}, {4, 3});
  EXPECT_EQ(Row(picture, 2), (std::vector<uint8_t>{100, 100, 10, 20, 30, 40, 100, 100}));
  EXPECT_EQ(picture.U(2, 2), 60);
  EXPECT_EQ(picture.V(4, 3), 70);
}

TEST(IconRendererTest, IconAtTheSeamWrapsOnlyOnA360Picture) {
  OverlayImages images;
  const TestIcon icon(4, 2);
  struct Case {
    bool is_360;
    int centre_x;
    std::vector<uint8_t> row;
  };
  // Centre 0 gives left -2: icon columns 0 and 1 fall on -2 and -1, which wrap to 14 and 15 or are
  // cut. Centre 16 gives left 14, and there columns 2 and 3 are the ones that wrap. In the last
  // case 33 mod 16 is 1, yet the row starts at column 0, because the left edge is also made even.
  const std::vector<Case> cases = {
      {true, 0, {30, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 20}},
      {true, 16, {30, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 20}},
      {false, 0, {30, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {false, 16, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 20}},
      {true, 35, {10, 20, 30, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // left 33 becomes 33 mod 16
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.is_360 << " " << c.centre_x);
    Nv12TestPicture picture(16, 4);
    IconRenderer renderer(images);
    renderer.SetIs360(c.is_360);
    renderer.RenderIcon(picture.data(), 16, 4, icon.View(), {c.centre_x, 1});
    EXPECT_EQ(Row(picture, 0), c.row);
    EXPECT_EQ(Row(picture, 1), c.row);
  }
}

TEST(IconRendererTest, RowsAboveThePictureAreCut) {
  // Centre y 0 with height 4: top -2, so icon rows 2 and 3 land on picture rows 0 and 1.
  OverlayImages images;
  TestIcon icon(2, 4);
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 4; ++y) icon.nv12[static_cast<size_t>(y) * 2 + x] = static_cast<uint8_t>(50 + y);
  Nv12TestPicture picture(8, 8);
  IconRenderer(images).RenderIcon(picture.data(), 8, 8, icon.View(), {4, 0});
  EXPECT_EQ(picture.Y(3, 0), 52);
  EXPECT_EQ(picture.Y(3, 1), 53);
  EXPECT_EQ(picture.Y(3, 2), 0);
}

TEST(IconRendererTest, WrappersPlaceIconsInsideRectCorners) {
  const TestIcon ignore(4, 4, 255, 1), banner(4, 2, 255, 2), mirrored(4, 2, 255, 3);
  OverlayImages images;
  images.ignore = ignore.View();
  images.banner_drag = banner.View();
  images.banner_drag_mirrored = mirrored.View();
  IconRenderer renderer(images);

  Nv12TestPicture picture(32, 16);
  // Ignore icon inside the top-right corner of the rect (4, 6, 16, 8): columns 16..19, rows 6..9.
  renderer.AddIgnoreIconToRects(picture.data(), 32, 16, {rect{4, 6, 16, 8, 1}});
  // This scan must come before the banner icons, which light pixels of the same picture. Base 1
  // gives the ignore icon lumas 1 to 4, so a covered pixel is never 0.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool inside = x >= 16 && x < 20 && y >= 6 && y < 10;
      ASSERT_EQ(picture.Y(x, y) != 0, inside) << x << "," << y;
    }
  EXPECT_EQ(picture.Y(16, 6), 1);

  // The banner drag icon sits right of and below its position; left of the middle it is the
  // mirrored copy.
  renderer.RenderBannerDragIconEditView(picture.data(), 32, 16, {2, 12});
  renderer.RenderBannerDragIconEditView(picture.data(), 32, 16, {26, 12});
  // The middle is x 16. The first luma tells the copies apart, 3 for the mirrored icon and 2 for
  // the plain one; 8 is the plain icon's fourth column, 2 * 4.
  EXPECT_EQ(picture.Y(2, 12), 3);
  EXPECT_EQ(picture.Y(26, 12), 2);
  EXPECT_EQ(picture.Y(29, 13), 8);
}

TEST(IconRendererTest, AnchorPointsSitAtCornersAndMiddlesPulledInside) {
  // Edit scale 0.4: c = 2. Rect (10, 10, 40, 20): points at x 12, 30, 48 and y 12, 20, 28, each
  // drawn as a 2 x 2 symbol from (x - 1, y - 1) made even.
  std::vector<uint8_t> symbol = {255, 255, 255, 255, 128, 128};
  OverlayImages images;
  images.anchor_point = {symbol.data(), nullptr, {2, 2}};
  IconRenderer renderer(images);
  renderer.SetEditScale(0.4f);
  Nv12TestPicture picture(64, 40);
  renderer.RenderAnchorPointsEditView(picture.data(), 64, 40, rect{10, 10, 40, 20, 3});
  std::vector<std::pair<int, int>> lit;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 64; ++x)
      if (picture.Y(x, y)) lit.emplace_back(x & ~1, y & ~1);
  // Each symbol lights four pixels that were rounded to the same even corner. Sorting brings these
  // equal entries together, which unique needs, and puts them in the x-first order of the expected
  // list. The rect's centre, (28, 18), has no point.
  std::sort(lit.begin(), lit.end());
  lit.erase(std::unique(lit.begin(), lit.end()), lit.end());
  const std::vector<std::pair<int, int>> expected = {{10, 10}, {10, 18}, {10, 26}, {28, 10},
                                                     {28, 26}, {46, 10}, {46, 18}, {46, 26}};
  EXPECT_EQ(lit, expected);
}

TEST(IconRendererTest, RandomCentresStayInsideThePictureAndTheIcon) {
  const TestIcon icon(6, 4, 200);
  OverlayImages images;
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> pos(-200, 200);
  for (int i = 0; i < 5000; ++i) {
    // The sizes include pictures exactly as wide or as high as the icon, and an odd height of 13.
    // Centres up to 200 away lie many picture widths outside on both sides, and the fixed seed
    // repeats the same sequence on each run.
    Nv12TestPicture picture(i % 5 == 0 ? 6 : 24, i % 7 == 0 ? 4 : i % 11 == 0 ? 13 : 12);
    IconRenderer renderer(images);
    renderer.SetIs360(i % 2 == 0);
    renderer.RenderIcon(picture.data(), picture.width, picture.height, icon.View(), {pos(rng), pos(rng)});
  }
}

}  // namespace
