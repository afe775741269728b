/*
 * Holds the colours, type and measures that the pages share, so that they look alike. A page calls
 * MakePageColumn first, which places the title, and then adds its own rows below it to the
 * returned layout.
 */
#include "UninstallerLook.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "BundleInfo.h"
#include "Controls/CustomButton.h"

namespace Corvalle_Uninstaller {

QColor TintColor() { return QColor(40, 150, 245); }

QPixmap CheckboxImage(bool ticked, int size) {
  const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  QPixmap image(QSize(size, size) * ratio);
  // Set before painting starts, so the drawing below works in points: size 18 at ratio 2 is a
  // 36-pixel image still drawn on an 18 x 18 grid.
  image.setDevicePixelRatio(ratio);
  // A new pixmap has undefined content, and the corners outside the box are never painted.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(1, 1, size - 2, size - 2);
  if (ticked) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(TintColor());
    painter.drawRoundedRect(box, 3, 3);
    QPainterPath tick;
    // The points scale with the size; at 18 the tick runs (4.5, 9.36), (7.74, 12.6), (13.68, 5.76)
    // with a 2.25-wide pen.
    tick.moveTo(size * 0.25, size * 0.52);
    tick.lineTo(size * 0.43, size * 0.70);
    tick.lineTo(size * 0.76, size * 0.32);
    painter.setPen(QPen(Qt::white, size / 8.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
  } else {
    painter.setPen(QPen(QColor(150, 150, 150), 1.2));
    painter.setBrush(Qt::white);
    // Drawn half a point further in, because the outline also reaches 0.6 outside its path.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  }
  return image;
}

void StyleTitleLabel(QLabel& label) {
  QFont font = label.font();
  font.setPointSizeF(font.pointSizeF() * 1.6);
  font.setBold(true);
  label.setFont(font);
  label.setAlignment(Qt::AlignCenter);
  label.setStyleSheet("color: #303030;");
}

void StyleVersionLabel(QLabel& label) {
  QFont font = label.font();
  font.setPointSizeF(font.pointSizeF() * 0.85);
  label.setFont(font);
  label.setStyleSheet("color: #9a9a9a;");
}

CustomButton* MakePageButton(QWidget* parent) {
  constexpr QSize kSize(140, 34);
  // The size is passed here as well as to setFixedSize below, because the pointer area is taken
  // only at construction.
  auto* button = new CustomButton(kSize, parent);
  button->setCornerRadius(6);
  button->setBorderWidth(1);
  button->setBorderColor(TintColor());
  button->setActiveBorderColor(TintColor());
  button->setTextColor(TintColor());
  button->setActiveTextColor(TintColor());
  button->setHoverColor(TintColor());
  button->setFixedSize(kSize);
  return button;
}

QLabel* MakeVersionLabel(QWidget* parent) {
  auto* label = new QLabel("Version", parent);
  StyleVersionLabel(*label);
  return label;
}

void ShowVersion(QLabel& versionLabel, const BundleInfo& bundle) {
  // Without a version text the label keeps what it already shows.
  if (const auto version = bundle.versionText()) versionLabel.setText(*version);
}

QVBoxLayout* MakePageColumn(QWidget* page, QLabel* title) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(32, 28, 32, 16);
  layout->addStretch(2);
  layout->addWidget(title);
  return layout;
}

}  // namespace Corvalle_Uninstaller
