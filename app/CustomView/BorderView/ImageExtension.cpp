/*
 * Prepares and draws the bitmaps of the overlay: mirrored copies, scaled copies, and backgrounds
 * stretched in nine parts. The nine-part geometry is worked out apart from the painting, so
 * drawStretched only has to filter and draw the pieces.
 */
#include "ImageExtension.h"

#include <cmath>

#include <QPainter>

QImage flipped(const QImage& image, bool horizontally, bool vertically) {
  if (image.isNull()) return {};
  // Drawing a mirrored image over a clear one of the same size is a mirrored copy.
  return image.mirrored(horizontally, vertically).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::optional<QImage> resized(const QImage& image, QSizeF size) {
  if (image.isNull() || !std::isfinite(size.width()) || !std::isfinite(size.height())) return std::nullopt;
  const double width = std::round(size.width());
  const double height = std::round(size.height());
  // This range test has to precede the casts, since converting a double that does not fit an int
  // is undefined. A side of 0.4 rounds to 0 and gives nothing, while 0.5 becomes 1.
  if (width < 1 || height < 1 || width > 16384 || height > 16384) return std::nullopt;
  return image.scaled(static_cast<int>(width), static_cast<int>(height), Qt::IgnoreAspectRatio,
                      Qt::SmoothTransformation);
}

// Caps count both as image pixels and as target units, so corners are not rescaled. With caps of
// 10 and a target 50 x 22 at the origin, the middle column runs from 9.8 to 40.2 and the middle
// row from 9.9 to 12.1, reaching slightly into the caps on both sides.
std::array<StretchedPiece, 9> stretchedPieces(QSizeF imageSize, QRectF target, QSizeF capInsets) {
  const double a = capInsets.width(), b = capInsets.height();
  const double x = std::round(target.x()), y = std::round(target.y());
  const double w = target.width(), h = target.height();
  const double W = imageSize.width(), H = imageSize.height();
  // Columns and rows of the target (left cap, stretched middle, right cap) and of the image.
  const double tx[3] = {x, x + a - 0.2, x + w - a};
  const double tw[3] = {a, w - 2 * a + 0.4, a};
  const double ty[3] = {y, y + b - 0.1, y + h - b};
  const double th[3] = {b, h - 2 * b + 0.2, b};
  const double sx[3] = {0, a, W - a};
  const double sw[3] = {a, W - 2 * a, a};
  const double sy[3] = {0, b, H - b};
  const double sh[3] = {b, H - 2 * b, b};
  std::array<StretchedPiece, 9> pieces;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      pieces[static_cast<std::size_t>(row * 3 + column)] = {
          QRectF(tx[column], ty[row], tw[column], th[row]), QRectF(sx[column], sy[row], sw[column], sh[row])};
    }
  }
  return pieces;
}

void drawStretched(QPainter& painter, const QImage& image, QRectF target, QSizeF capInsets) {
  const bool finite = std::isfinite(target.x()) && std::isfinite(target.y()) && std::isfinite(target.width()) &&
                      std::isfinite(target.height()) && std::isfinite(capInsets.width()) &&
                      std::isfinite(capInsets.height());
  if (image.isNull() || !finite) return;
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setOpacity(1.0);
  for (const StretchedPiece& piece : stretchedPieces(QSizeF(image.size()), target, capInsets)) {
    // A target 15 wide with caps of 10 gives a middle width of -4.6, which is skipped here.
    const bool hasArea = piece.target.width() > 0 && piece.target.height() > 0 && piece.source.width() > 0 &&
                         piece.source.height() > 0;
    if (hasArea) painter.drawImage(piece.target, image, piece.source);
  }
  painter.restore();
}
