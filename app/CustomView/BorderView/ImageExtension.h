#pragma once

#include <array>
#include <optional>

#include <QImage>
#include <QRectF>
#include <QSizeF>

class QPainter;

// Small operations on images used to draw the overlay's name tags and icons. Coordinates are
// y-down with the origin at the image's top left, as in every widget.

// A mirrored copy of the same size (an unmirrored copy when neither flag is set). A null image
// gives a null image.
QImage flipped(const QImage& image, bool horizontally, bool vertically);

// A copy scaled (smoothly, aspect not kept) to `size`, rounded to whole pixels (halves away from
// zero). Nothing when the image is null or the rounded size has no area or is not finite or
// passes 16384 a side: callers then skip what they meant to draw.
std::optional<QImage> resized(const QImage& image, QSizeF size);

// One of the nine pieces of a stretched drawing: where it goes and what part of the image it shows.
struct StretchedPiece {
  QRectF target;
  QRectF source;
};

// The nine pieces (top row left to right, then the middle row, then the bottom row) for an image
// of `imageSize` drawn into `target` with caps a = capInsets.width() (left and right) and
// b = capInsets.height() (top and bottom). The target origin is rounded to whole pixels (halves
// away from zero); the inner pieces overlap their neighbours by 0.2 horizontally and 0.1
// vertically so that no seam shows. Pieces may have no area when the caps are too large.
std::array<StretchedPiece, 9> stretchedPieces(QSizeF imageSize, QRectF target, QSizeF capInsets);

// Draws `image` nine-part stretched into `target` (source-over, opacity 1): the corners keep
// their size, the edges stretch along one side and the centre both ways. Pieces without area
// (caps larger than half the target or the image) are left out rather than drawn inverted; a
// target or caps that are not finite draw nothing.
void drawStretched(QPainter& painter, const QImage& image, QRectF target, QSizeF capInsets);
