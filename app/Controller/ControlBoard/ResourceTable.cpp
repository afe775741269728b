/*
 * Answers colours from a fixed table and paints the two lamp images on request. Names must match
 * exactly, including case. Lamps are not cached, so each image call paints a new pixmap, and
 * QPixmap needs a running GUI application.
 */
#include "Controller/ControlBoard/ResourceTable.h"

#include <QPainter>
#include <QRadialGradient>
#include <array>
#include <utility>

namespace {

struct NamedColor {
  const char* name;
  QColor value;
};

const std::array<NamedColor, 9>& colorTable() {
  static const std::array<NamedColor, 9> table{{
      {"tintColor", QColor(40, 150, 245)},
      {"75Color", QColor(75, 75, 75)},
      {"59Color", QColor(59, 59, 59)},
      {"216Color", QColor(216, 216, 216)},
      {"veryLightPinkColor", QColor(232, 226, 226)},
      {"lightPinkColor", QColor(245, 190, 200)},
      {"clearColor", QColor(0, 0, 0, 0)},
      {"whiteColor", QColor(255, 255, 255)},
      {"greyColor", QColor(128, 128, 128)},
  }};
  return table;
}

// A round lamp on a transparent square: a dark rim and a lit or unlit face.
QPixmap drawLamp(const QColor& face, const QColor& glow) {
  constexpr int kSize = 32;
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QRadialGradient gradient(QPointF(kSize / 2.0, kSize / 2.0), kSize / 2.0);
  // The glow sits in the centre, passes into the face colour at 0.55 of the radius and fades to
  // full transparency at the rim, so the halo has no hard edge.
  gradient.setColorAt(0.0, glow);
  gradient.setColorAt(0.55, face);
  gradient.setColorAt(1.0, QColor(face.red(), face.green(), face.blue(), 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawEllipse(QRectF(0, 0, kSize, kSize));
  painter.setBrush(face);
  painter.setPen(QPen(QColor(40, 40, 40), 1.0));
  // The solid face is a centred disc: it starts at 9.6 and is 12.8 wide, which leaves 9.6 on the
  // far side of 32.
  painter.drawEllipse(QRectF(kSize * 0.3, kSize * 0.3, kSize * 0.4, kSize * 0.4));
  return pixmap;
}

}  // namespace

std::optional<QColor> ResourceTable::color(const QString& name) {
  for (const auto& entry : colorTable()) {
    if (name == QLatin1String(entry.name)) return entry.value;
  }
  return std::nullopt;
}

QColor ResourceTable::color(const QString& name, const QColor& fallback) {
  // Only a missing name yields the fallback; "clearColor" is a real entry and stays transparent.
  return color(name).value_or(fallback);
}

QPixmap ResourceTable::image(const QString& name) {
  // The unlit glow has alpha 0, so the unlit lamp has no bright centre.
  if (name == QLatin1String("icon_light_off")) return drawLamp(QColor(90, 90, 90), QColor(120, 120, 120, 0));
  if (name == QLatin1String("icon_light_on")) return drawLamp(QColor(60, 220, 110), QColor(150, 255, 180));
  return {};
}
