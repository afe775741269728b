/*
 * Checks how a render set, a list of source and destination rects over two NV12 pictures, is cut
 * at the panorama's seam and drawn. The first tests call SplitCrossingRect alone and look at the
 * geometry; the later ones go through DrawRenderSet and look at pixels. The source is a ring in x,
 * so a rect that runs past its right edge continues at column 0. Drawn pixels are told from
 * untouched ones by a source that holds no zeros and outputs that mostly start at zero.
 */
#include "LayoutHandler/RenderSetComposer.h"

#include <random>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "Nv12TestPicture.h"

namespace {

roi_pair Pair(rect src, rect dst, float scale) {
  roi_pair p;
  p.src_rect = src;
  p.dst_rect = dst;
  p.scale = scale;
  // The tag and the edge flags are given values other than the cleared ones, so that the split
  // test can see them being reset.
  p.tag_id = 7;
  p.edge_flags = kEdgeAll;
  return p;
}

// Luma and chroma that differ from column to column and row to row.
Nv12TestPicture CodedSource(int w, int h) {
  // Values stay within 16 to 215, so a zero in an output means that nothing was drawn there. The
  // chroma formulas use x / 2 and y / 2, so the four pixels that share a chroma sample all write
  // the same value to it.
  Nv12TestPicture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      p.Y(x, y) = static_cast<uint8_t>(16 + (x * 7 + y * 3) % 200);
      p.U(x, y) = static_cast<uint8_t>(16 + (x / 2 * 5 + y / 2) % 200);
      p.V(x, y) = static_cast<uint8_t>(16 + (x / 2 * 3 + y / 2 * 11) % 200);
    }
  return p;
}

TEST(RenderSetComposerTest, PairAcrossTheSeamIsSplitIntoTwoPieces) {
  // The pictures may be null here because splitting works from their sizes alone.
  render_set set{nullptr, 3840, 640, nullptr, 1920, 960, {}};
  set.rois = {Pair({3700, 0, 300, 160, 4}, {100, 0, 600, 320, 5}, 2.0f)};
  RenderSetComposer::SplitCrossingRect(set);
  ASSERT_EQ(set.rois.size(), 2u);
  const auto expect_rect = [](const rect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
    EXPECT_EQ(r.id, -1);
  };
  // The seam is 140 columns into the 300, so the destination is divided in the same ratio: 600 *
  // 140 / 300 = 280 for the first piece and 320 for the second, which starts at 100 + 280 = 380.
  expect_rect(set.rois[0].src_rect, 3700, 0, 140, 160);
  expect_rect(set.rois[0].dst_rect, 100, 0, 280, 320);
  expect_rect(set.rois[1].src_rect, 0, 0, 160, 160);
  expect_rect(set.rois[1].dst_rect, 380, 0, 320, 320);
  // Of the extra fields only the scale carries over to the pieces; the tag and edge flags go, as
  // do the rect ids checked above.
  for (const roi_pair& piece : set.rois) {
    EXPECT_FLOAT_EQ(piece.scale, 2.0f);
    EXPECT_EQ(piece.tag_id, -1);
    EXPECT_EQ(piece.edge_flags, 0u);
  }
}

TEST(RenderSetComposerTest, PairsOutsideThePicturesAreDropped) {
  struct Case {
    rect src;
    rect dst;
    bool kept;
  };
  // Positions are cut to int before the check, and the picture sizes are exclusive limits: 639 is
  // the last source row, so 640 is outside. A source that starts exactly at the seam, x 3840, is
  // dropped and not wrapped to 0. A source side below one pixel is dropped too.
  const std::vector<Case> cases = {
      {{0, 0, 100, 100, -1}, {-1.0f, 0, 100, 100, -1}, false},
      {{0, 0, 100, 100, -1}, {-0.5f, 0, 100, 100, -1}, true},  // int(-0.5) = 0
      {{0, 0, 0.9f, 100, -1}, {0, 0, 100, 100, -1}, false},
      {{0, 0, 100, 0.9f, -1}, {0, 0, 100, 100, -1}, false},
      {{0, 640, 100, 100, -1}, {0, 0, 100, 100, -1}, false},
      {{3840, 0, 100, 100, -1}, {0, 0, 100, 100, -1}, false},
      {{0, 0, 100, 100, -1}, {0, 960, 100, 100, -1}, false},
  };
  for (const Case& c : cases) {
    render_set set{nullptr, 3840, 640, nullptr, 1920, 960, {Pair(c.src, c.dst, 1.0f)}};
    RenderSetComposer::SplitCrossingRect(set);
    EXPECT_EQ(set.rois.size(), c.kept ? 1u : 0u) << c.dst.x << " " << c.src.width;
  }
}

TEST(RenderSetComposerTest, OneToOnePairsCopyAcrossTheSeamWithoutAGap) {
  Nv12TestPicture source = CodedSource(64, 8), output(32, 8, 0, 0, 0);
  render_set set{source.data(), 64, 8, output.data(), 32, 8, {}};
  // Source columns 48 to 63 go to 0 to 15, then columns 0 to 15 go to 16 to 31. At scale 1 the
  // pixels must be equal, so any resampling or an offset of one column at the join would show.
  set.rois = {Pair({48, 0, 32, 8, 1}, {0, 0, 32, 8, -1}, 1.0f)};
  RenderSetComposer composer;
  composer.DrawRenderSet(set, false);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 32; ++x) {
      const int sx = (48 + x) % 64;
      ASSERT_EQ(output.Y(x, y), source.Y(sx, y)) << x << "," << y;
      ASSERT_EQ(output.U(x, y), source.U(sx, y)) << x << "," << y;
      ASSERT_EQ(output.V(x, y), source.V(sx, y)) << x << "," << y;
    }
  EXPECT_EQ(set.rois.size(), 1u);  // the caller's set is left alone
}

TEST(RenderSetComposerTest, ScaledSeamPiecesFillTheDestinationExactly) {
  Nv12TestPicture source = CodedSource(3840, 160), output(1920, 400, 0, 0, 0);
  render_set set{source.data(), 3840, 160, output.data(), 1920, 400, {}};
  set.rois = {Pair({3700, 0, 300, 160, 4}, {100, 0, 600, 320, 5}, 2.0f)};
  RenderSetComposer composer;
  composer.DrawRenderSet(set, false);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 1920; ++x) {
      // The pieces meet at column 380. A rounding hole there would leave zeros inside the area,
      // and a piece drawn too wide would leave other values outside it. All edges are even, so the
      // chroma samples have the same limits as the luma.
      const bool inside = x >= 100 && x < 700 && y < 320;
      ASSERT_EQ(output.Y(x, y) != 0, inside) << x << "," << y;
      ASSERT_EQ(output.U(x, y) != 0, inside) << x << "," << y;
    }
}

TEST(RenderSetComposerTest, ThinSliversAtTheSeamAreStillDrawnInsideTheSource) {
  // The pair crosses the seam 2 source columns before the right edge: the first piece is a
  // 2-pixel sliver, shown from the last 4 source columns rather than left black.
  Nv12TestPicture source = CodedSource(64, 8), output(32, 8, 0, 0, 0);
  render_set set{source.data(), 64, 8, output.data(), 32, 8, {}};
  set.rois = {Pair({62, 0, 20, 8, 1}, {0, 0, 20, 8, -1}, 1.0f)};
  RenderSetComposer composer;
  composer.DrawRenderSet(set, false);
  // The pieces are 2 and 18 columns wide and together fill columns 0 to 19; the rest must stay
  // zero.
  for (int x = 0; x < 32; ++x) EXPECT_EQ(output.Y(x, 3) != 0, x < 20) << x;
  EXPECT_EQ(output.Y(2, 0), source.Y(0, 0));  // the second piece starts at the seam
}

TEST(RenderSetComposerTest, MissingPicturesDrawNothing) {
  Nv12TestPicture output(32, 8, 5, 6, 7), untouched(32, 8, 5, 6, 7);
  // Only the source is missing. The output must stay byte for byte as it was, even with the scale
  // text asked for.
  render_set set{nullptr, 64, 8, output.data(), 32, 8, {Pair({0, 0, 32, 8, 1}, {0, 0, 32, 8, -1}, 1.0f)}};
  RenderSetComposer composer;
  composer.DrawRenderSet(set, true);
  EXPECT_EQ(output.bytes, untouched.bytes);
}

TEST(RenderSetComposerTest, ScaleTextIsDrawnAtTheTopLeftOfEachPiece) {
  Nv12TestPicture source = CodedSource(320, 160), output(320, 160), plain(320, 160);
  render_set set{source.data(), 320, 160, output.data(), 320, 160, {}};
  set.rois = {Pair({0, 0, 200, 100, 1}, {20, 10, 300, 150, -1}, 1.5f)};
  RenderSetComposer composer;
  composer.DrawRenderSet(set, true);
  // The copy shares the source and the pairs but draws into the other picture, so the two outputs
  // can differ by the text alone.
  render_set without = set;
  without.dst = plain.data();
  composer.DrawRenderSet(without, false);
  // The Mat wraps the bytes of plain without copying them, so putText writes straight into that
  // picture. Its 240 rows are the 160 luma rows and the 80 rows of chroma below them.
  cv::Mat whole(240, 320, CV_8UC1, plain.data());
  // The text position is the left end of the baseline, 15 to the right of and 25 below the piece's
  // corner at (20, 10). It has to be drawn after the picture, which would otherwise cover it.
  cv::putText(whole, "x1.500000", {35, 35}, cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(0), 2, cv::LINE_8);
  EXPECT_EQ(output.bytes, plain.bytes);
  // Equal pictures alone would not show that any letters are there. Zero is the text's colour, and
  // the coded source does not contain it.
  EXPECT_NE(std::count(output.bytes.begin(), output.bytes.begin() + 320 * 160, 0), 0);
}

// Nothing is compared here: each call only has to return without crashing or throwing, for
// negative sizes and scales and for rects partly or wholly outside the pictures.
TEST(RenderSetComposerTest, RandomPairsStayInsideBothPictures) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> pos(-80.0f, 160.0f), size(-10.0f, 300.0f), scale(-1.0f, 5.0f);
  Nv12TestPicture source = CodedSource(96, 48);
  RenderSetComposer composer;
  for (int i = 0; i < 3000; ++i) {
    // Every twentieth output is just 8 x 4, smaller than the text's offset. One composer serves
    // all the sizes, so nothing it keeps between calls may depend on the last picture.
    Nv12TestPicture output(i % 4 == 0 ? 8 : 64, i % 5 == 0 ? 4 : 36);
    render_set set{source.data(), 96, 48, output.data(), output.width, output.height, {}};
    for (int k = 0; k < 3; ++k)
      set.rois.push_back(Pair({pos(rng), pos(rng) / 2, size(rng), size(rng) / 2, 1},
                              {pos(rng) / 2, pos(rng) / 3, size(rng), size(rng) / 2, -1}, scale(rng)));
    composer.DrawRenderSet(set, i % 7 == 0);
  }
}

}  // namespace
