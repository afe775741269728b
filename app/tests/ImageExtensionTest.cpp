#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QPainter>

#include "ImageExtension.h"
#include "OverlayTestSupport.h"

namespace {

QRgb Code(int x, int y) { return qRgba(10 + 40 * x, 20 + 50 * y, 7 * x + 11 * y, 255); }

QImage Coded(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, Code(x, y));
  return image;
}

TEST(ImageExtension, FlippedMirrorsEachWayAndKeepsTheSize) {
  const QImage source = Coded(3, 2);
  for (const bool h : {false, true}) {
    for (const bool v : {false, true}) {
      SCOPED_TRACE(testing::Message() << "h " << h << " v " << v);
      const QImage copy = flipped(source, h, v);
      ASSERT_EQ(copy.size(), source.size());
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(copy.pixel(x, y), Code(h ? 2 - x : x, v ? 1 - y : y)) << x << "," << y;
    }
  }
  EXPECT_TRUE(flipped(QImage(), true, false).isNull());
}

TEST(ImageExtension, ResizedRoundsTheSizeAndRefusesWhatCannotBeDrawn) {
  QImage red(4, 4, QImage::Format_ARGB32_Premultiplied);
  red.fill(Qt::red);
  const auto larger = resized(red, QSizeF(10.5, 3.2));
  ASSERT_TRUE(larger);
  EXPECT_EQ(larger->size(), QSize(11, 3));
  EXPECT_EQ(larger->pixel(5, 1), qRgb(255, 0, 0));

  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(resized(QImage(), QSizeF(10, 10)));  // no picture to draw from
  for (const QSizeF size : {QSizeF(0.4, 5), QSizeF(5, 0), QSizeF(-3, 5), QSizeF(nan, 5), QSizeF(1e9, 5)}) {
    EXPECT_FALSE(resized(red, size)) << size.width() << " x " << size.height();
  }
}

TEST(ImageExtension, StretchedPiecesOverlapAndRoundTheOrigin) {
  // A 100 x 30 tag into (10.5, 20.4, 200, 40) with caps 10: the origin becomes (11, 20).
  const auto pieces = stretchedPieces(QSizeF(100, 30), QRectF(10.5, 20.4, 200, 40), QSizeF(10, 10));
  const StretchedPiece expected[9] = {
      {{11, 20, 10, 10}, {0, 0, 10, 10}},
      {{20.8, 20, 180.4, 10}, {10, 0, 80, 10}},
      {{201, 20, 10, 10}, {90, 0, 10, 10}},
      {{11, 29.9, 10, 20.2}, {0, 10, 10, 10}},
      {{20.8, 29.9, 180.4, 20.2}, {10, 10, 80, 10}},
      {{201, 29.9, 10, 20.2}, {90, 10, 10, 10}},
      {{11, 50, 10, 10}, {0, 20, 10, 10}},
      {{20.8, 50, 180.4, 10}, {10, 20, 80, 10}},
      {{201, 50, 10, 10}, {90, 20, 10, 10}},
  };
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    for (const auto& [got, want] : {std::pair{pieces[i].target, expected[i].target},
                                    std::pair{pieces[i].source, expected[i].source}}) {
      EXPECT_NEAR(got.x(), want.x(), 1e-9);
      EXPECT_NEAR(got.y(), want.y(), 1e-9);
      EXPECT_NEAR(got.width(), want.width(), 1e-9);
      EXPECT_NEAR(got.height(), want.height(), 1e-9);
    }
  }
  // Halves round away from zero on both sides.
  EXPECT_EQ(stretchedPieces(QSizeF(30, 30), QRectF(-2.5, 2.5, 40, 40), QSizeF(5, 5))[0].target.topLeft(),
            QPointF(-3, 3));
}

// A 30 x 30 image of nine 10 x 10 blocks, each its own colour.
QRgb Block(int column, int row) { return qRgb(40 + 80 * column, 40 + 80 * row, 200 - 60 * column); }
QImage Blocks() {
  QImage image(30, 30, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) image.setPixel(x, y, Block(x / 10, y / 10));
  return image;
}

QImage Canvas(int w, int h) {
  QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  return canvas;
}

TEST(ImageExtension, NineSliceCornersKeepTheirSizeWhileTheMiddleStretches) {
  QImage canvas = Canvas(260, 120);
  {
    QPainter painter(&canvas);
    drawStretched(painter, Blocks(), QRectF(10, 10, 240, 90), QSizeF(10, 10));
  }
  SaveScreenshot(canvas, "nine_slice");
  struct Probe {
    int x, y, column, row;
  };
  // Corners end 10 pixels in from each side of the target (10..250, 10..100).
  const Probe probes[] = {
      {10, 10, 0, 0}, {19, 19, 0, 0}, {240, 10, 2, 0}, {249, 19, 2, 0}, {10, 90, 0, 2}, {19, 99, 0, 2},
      {249, 99, 2, 2}, {240, 90, 2, 2},                              // the four corners, at their own size
      {21, 10, 1, 0}, {130, 15, 1, 0}, {238, 19, 1, 0},             // the top edge stretched along
      {10, 21, 0, 1}, {15, 55, 0, 1}, {19, 88, 0, 1},               // the left edge stretched down
      {21, 21, 1, 1}, {130, 55, 1, 1}, {238, 88, 1, 1},             // the centre stretched both ways
      {245, 55, 2, 1}, {130, 95, 1, 2},                             // right and bottom edges
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(canvas.pixel(p.x, p.y), Block(p.column, p.row)) << p.x << "," << p.y;
  }
  EXPECT_EQ(qAlpha(canvas.pixel(9, 50)), 0);
  EXPECT_EQ(qAlpha(canvas.pixel(250, 50)), 0);
  EXPECT_EQ(qAlpha(canvas.pixel(130, 100)), 0);
}

TEST(ImageExtension, CapsLargerThanHalfLeaveOutTheInvertedPieces) {
  // Caps of 20 on a 30 x 30 target: every middle piece has negative size and is left out, and
  // the overlapping corners together show the image as it is.
  QImage canvas = Canvas(30, 30);
  {
    QPainter painter(&canvas);
    drawStretched(painter, Blocks(), QRectF(0, 0, 30, 30), QSizeF(20, 20));
  }
  EXPECT_EQ(canvas, Blocks().convertToFormat(canvas.format()));
  const QImage before = canvas;
  QPainter painter(&canvas);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  drawStretched(painter, QImage(), QRectF(0, 0, 30, 30), QSizeF(10, 10));  // nothing to draw
  drawStretched(painter, Blocks(), QRectF(nan, 0, 30, 30), QSizeF(10, 10));
  drawStretched(painter, Blocks(), QRectF(0, 0, 30, 30), QSizeF(nan, 10));
  painter.end();
  EXPECT_EQ(canvas, before);
}

}  // namespace
