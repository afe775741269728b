/*
 * Finds a board image by name, trying the resource table first and drawing the picture in code
 * when the table has none. Names are matched against the face-scan patterns and then the
 * mode-button pattern, whose middle part selects an entry of the glyph table. Each call for a
 * drawn image paints a new pixmap; nothing is cached.
 */
#include "Controller/ControlBoard/BoardImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <vector>

#include "Controller/ControlBoard/ResourceTable.h"

namespace BoardImages {

namespace {

constexpr int kSize = 60;

// A small glyph per mode: a few rectangles in a unit square (x, y, w, h in 1/12).
struct Glyph {
  const char* name;
  std::vector<QRectF> boxes;
};

// The names must equal the middle part of "icon_<mode>_focus"; an entry spelt otherwise is not
// found.
const std::vector<Glyph>& glyphs() {
  static const std::vector<Glyph> table = {
    {"composemode", {{1, 3, 4, 6}, {5.5, 3, 2.5, 2.8}, {5.5, 6.2, 2.5, 2.8}, {8.5, 3, 2.5, 6}}},
    {"composeauto", {{1, 3, 4.8, 6}, {6.2, 3, 4.8, 6}}},
    {"manualfit", {{3, 2, 6, 8}}},
    {"bodyfit", {{4.5, 1.5, 3, 3}, {3.5, 5, 5, 5.5}}},
    {"audiofit", {{5, 1.5, 2, 6}, {3, 8.5, 6, 1}}},
    {"gridmode", {{1.5, 2, 4.25, 3.75}, {6.25, 2, 4.25, 3.75}, {1.5, 6.25, 4.25, 3.75}, {6.25, 6.25, 4.25, 3.75}}},
    {"presentationmode", {{1, 2, 6.5, 8}, {8, 2, 3, 3.5}, {8, 6.5, 3, 3.5}}},
    {"speakermode_multiple", {{1, 2, 10, 5.5}, {1, 8, 3, 2.5}, {4.5, 8, 3, 2.5}, {8, 8, 3, 2.5}}},
    {"speakermode", {{1, 2, 10, 5.5}, {2.5, 8, 7, 2.5}}},
    {"singleview_multiple", {{1, 2, 10, 8}, {8.5, 7.5, 2, 2}}},
    {"singleview", {{1, 2, 10, 8}}},
    {"topdownmode", {{1.5, 1.5, 9, 4}, {1.5, 6.5, 9, 4}}},
    {"360mode", {{0.5, 4, 11, 4}}},
  };
  return table;
}

QPixmap drawGlyph(const Glyph& glyph, bool focus) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor ink = focus ? ResourceTable::color("tintColor", QColor(40, 150, 245)) : QColor(150, 150, 150);
  painter.setPen(Qt::NoPen);
  // The backdrop is a faint wash, of the ink colour when focused and of white otherwise, so the
  // glyph stands out in both states.
  painter.setBrush(focus ? QColor(ink.red(), ink.green(), ink.blue(), 40) : QColor(255, 255, 255, 12));
  painter.drawRoundedRect(QRectF(2, 2, kSize - 4, kSize - 4), 8, 8);
  painter.setBrush(ink);
  // One unit is (60 - 12) / 12 = 4 pixels, inside a margin of 6. The "manualfit" box {3, 2, 6, 8}
  // thus lands at (18, 14), 24 wide and 32 high.
  const double unit = (kSize - 12) / 12.0;
  for (const QRectF& box : glyph.boxes) {
    painter.drawRoundedRect(QRectF(6 + box.x() * unit, 6 + box.y() * unit, box.width() * unit, box.height() * unit), 2,
                            2);
  }
  return pixmap;
}

// Frame n of 24: a ring with a bright arc sweeping round; n = 0 is the still image.
QPixmap drawFaceScan(int frame) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF ring(8, 8, kSize - 16, kSize - 16);
  painter.setPen(QPen(QColor(120, 120, 120), 3));
  painter.drawEllipse(ring);
  painter.setBrush(QColor(120, 120, 120));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QRectF(kSize / 2.0 - 6, 18, 12, 12));
  // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock, so this is the
  // upper half of the ellipse.
  painter.drawPie(QRectF(kSize / 2.0 - 12, 32, 24, 20), 0, 180 * 16);
  if (frame > 0) {
    painter.setPen(QPen(ResourceTable::color("tintColor", QColor(40, 150, 245)), 4, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // A negative start angle turns clockwise, 15 degrees a frame. Frame 1 starts at 0 and frame 24
    // at -345, so going back to frame 1 continues the turn without a jump.
    painter.drawArc(ring, -(frame - 1) * 15 * 16, 90 * 16);
  }
  return pixmap;
}

}  // namespace

QPixmap image(const QString& name) {
  if (QPixmap table = ResourceTable::image(name); !table.isNull()) return table;
  if (name == QLatin1String("icon_facescan_default")) return drawFaceScan(0);
  static const QRegularExpression scan(QStringLiteral("^icon_facescan(\\d{4})$"));
  if (const auto match = scan.match(name); match.hasMatch()) {
    const int frame = match.captured(1).toInt();
    // Four digits outside 1 to 24, such as "0000" or "0025", end the search with a null pixmap.
    return frame >= 1 && frame <= 24 ? drawFaceScan(frame) : QPixmap();
  }
  // The state is anchored at the end, so "icon_speakermode_multiple_focus" splits into
  // "speakermode_multiple" and "focus".
  static const QRegularExpression mode(QStringLiteral("^icon_(.+)_(focus|normal)$"));
  const auto match = mode.match(name);
  if (!match.hasMatch()) return {};
  for (const Glyph& glyph : glyphs()) {
    if (match.captured(1) == QLatin1String(glyph.name)) return drawGlyph(glyph, match.captured(2) == "focus");
  }
  return {};
}

}  // namespace BoardImages
