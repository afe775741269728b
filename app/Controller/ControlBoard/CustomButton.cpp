/*
 * Draws a push button from looks: a palette setter or a pointer change picks a ButtonLook,
 * applyLook() copies it into the fields that hold what is shown, and paintEvent() draws from those
 * fields. The checked state picks the normal or the selected look, and hovering lays another one
 * over it until resetAppearance() goes back. Only the border colour changes gradually, so its end
 * value and the colour drawn now are kept apart. Press, release and key handlers test
 * buttonEnabled_ first.
 */
#include "Controller/ControlBoard/CustomButton.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "Controller/ControlBoard/ResourceTable.h"

namespace {

QColor disabledColor() { return ResourceTable::color("veryLightPinkColor", Qt::lightGray); }

QColor mix(const QColor& from, const QColor& to, double p) {
  auto lerp = [p](double a, double b) { return a + (b - a) * p; };
  QColor result;
  result.setRgbF(static_cast<float>(lerp(from.redF(), to.redF())), static_cast<float>(lerp(from.greenF(), to.greenF())),
                 static_cast<float>(lerp(from.blueF(), to.blueF())), static_cast<float>(lerp(from.alphaF(), to.alphaF())));
  return result;
}

}  // namespace

CustomButton::CustomButton(const QRect& frame, Scheduler& scheduler, QWidget* parent)
    : QAbstractButton(parent), borderAnimation_(scheduler) {
  setGeometry(frame);
  commonInit();
}

CustomButton::CustomButton(Scheduler& scheduler, QWidget* parent) : CustomButton(QRect(), scheduler, parent) {}

CustomButton::~CustomButton() = default;

void CustomButton::commonInit() {
  setCheckable(true);  // the state; only the owner changes it (nextCheckState does nothing)
  setMouseTracking(true);
  refreshLook();
  if (!roiArea) roiArea = QRect(0, 0, width(), height());
}

void CustomButton::setTitle(const QString& title) {
  setText(title);
  refreshLook();
}

void CustomButton::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  update();
}

void CustomButton::setBorderWidth(double width) {
  borderWidth_ = width;
  update();
}

void CustomButton::setBorderColor(const QColor& color) {
  looks_.borderColor = color;
  refreshLook();
}
void CustomButton::setActiveBorderColor(const QColor& color) {
  looks_.activeBorderColor = color;
  refreshLook();
}
void CustomButton::setHoverColor(const QColor& color) {
  looks_.hoverColor = color;
  refreshLook();
}
void CustomButton::setTextColor(const QColor& color) {
  looks_.textColor = color;
  refreshLook();
}
void CustomButton::setHoverTextColor(const QColor& color) {
  looks_.hoverTextColor = color;
  refreshLook();
}
void CustomButton::setActiveTextColor(const QColor& color) {
  looks_.activeTextColor = color;
  refreshLook();
}
void CustomButton::setUnselectedImage(const QPixmap& image) {
  looks_.unselectedImage = image;
  refreshLook();
}
void CustomButton::setHoverImage(const QPixmap& image) {
  looks_.hoverImage = image.isNull() ? std::nullopt : std::optional<QPixmap>(image);
  refreshLook();
}
void CustomButton::setSelectedImage(const QPixmap& image) {
  looks_.selectedImage = image;
  refreshLook();
}

void CustomButton::animateBorderColor(const QColor& color) {
  // The same look is often applied again, after each palette change for one, so an unchanged end
  // colour returns here instead of restarting the fade. A new fade starts from the colour on
  // screen, which avoids a jump when a look arrives in mid-fade.
  if (layerBorderColor_ == color) return;
  const QColor from = presentedBorderColor_;
  layerBorderColor_ = color;
  borderAnimation_.start(kBorderAnimation, TimingCurve::linear, [this, from, color](double p) {
    presentedBorderColor_ = mix(from, color, p);
    update();
  });
}

// An empty opacity, background or image in the look means keep what is shown, so the result
// depends on the looks applied before. Border and title are always replaced.
void CustomButton::applyLook(const ButtonLook& look) {
  if (look.opacity) alpha_ = *look.opacity;
  if (look.background) background_ = *look.background;
  animateBorderColor(look.border);
  titleColor_ = look.title;
  if (look.image) image_ = *look.image;
  update();
}

void CustomButton::updateSelectedAppearance(bool selected) { applyLook(SelectionLook(looks_, selected)); }

void CustomButton::setButtonEnabled(bool enabled) {
  // Clears a hover background first, since a look without a background of its own would keep it.
  if (buttonEnabled_) resetAppearance();
  buttonEnabled_ = enabled;
  applyLook(EnabledLook(looks_, enabled, isSelected, disabledColor()));
}

void CustomButton::resetAppearance() {
  background_ = Qt::transparent;
  refreshLook();
}

void CustomButton::mouseEntered() {
  if (!buttonEnabled_) return;
  applyLook(HoverLook(looks_));
}

void CustomButton::mouseExited() {
  if (!buttonEnabled_) return;
  resetAppearance();
}

// Acts only when the pointer crosses the edge of roiArea, not on each move. hovering_ follows the
// pointer even while the button is disabled; mouseEntered() and mouseExited() hold back the look
// then.
void CustomButton::trackPointer(QPointF position) {
  const bool inside = roiArea && roiArea->contains(position.toPoint());
  if (inside == hovering_) return;
  hovering_ = inside;
  if (inside) {
    mouseEntered();
  } else {
    mouseExited();
  }
}

void CustomButton::mouseMoveEvent(QMouseEvent* event) {
  trackPointer(event->position());
  if (!buttonEnabled_) {
    event->accept();
    return;
  }
  QAbstractButton::mouseMoveEvent(event);
}

void CustomButton::leaveEvent(QEvent* event) {
  // A pointer that has left the widget sends no further moves, so trackPointer() might never see
  // it go; the hover look is ended here instead.
  if (hovering_) {
    hovering_ = false;
    mouseExited();
  }
  QAbstractButton::leaveEvent(event);
}

void CustomButton::mousePressEvent(QMouseEvent* event) {
  if (!buttonEnabled_) {
    event->accept();  // dropped, and kept from the parent too
    return;
  }
  QAbstractButton::mousePressEvent(event);
}

void CustomButton::mouseReleaseEvent(QMouseEvent* event) {
  if (!buttonEnabled_) {
    event->accept();
    return;
  }
  QAbstractButton::mouseReleaseEvent(event);  // sends the action when released inside
  // Runs after the base class has sent the action, so a state the owner changed in its handler
  // already decides the look.
  resetAppearance();
}

void CustomButton::keyPressEvent(QKeyEvent* event) {
  if (!buttonEnabled_) {
    event->accept();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void CustomButton::keyReleaseEvent(QKeyEvent* event) {
  if (!buttonEnabled_) {
    event->accept();
    return;
  }
  QAbstractButton::keyReleaseEvent(event);
}

void CustomButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(alpha_);
  const QRectF bounds = rect();
  const double radius = std::clamp(cornerRadius_, 0.0, std::min(bounds.width(), bounds.height()) / 2);
  QPainterPath shape;
  shape.addRoundedRect(bounds, radius, radius);
  painter.setClipPath(shape);  // the layer clips to its rounded bounds
  painter.fillPath(shape, background_);

  const QString label = text();
  QRectF content = bounds;
  if (!image_.isNull()) {
    const QSizeF size = image_.deviceIndependentSize();
    // Shrinks the image to fit but never enlarges it: in a 100 by 30 button a 40 by 40 image
    // becomes 30 by 30, and a 16 by 16 one keeps its size.
    QRectF target(QPointF(0, 0), size.scaled(bounds.size(), Qt::KeepAspectRatio).boundedTo(size));
    if (label.isEmpty()) {
      target.moveCenter(bounds.center());
    } else {
      const double textWidth = fontMetrics().horizontalAdvance(label);
      // Image, a gap of 4 and text are centred as one block: a 16 wide image and 40 wide text in a
      // 100 wide button take 60, so the image starts at 20 and the text at 40.
      const double total = target.width() + 4 + textWidth;
      target.moveTopLeft(QPointF((bounds.width() - total) / 2, (bounds.height() - target.height()) / 2));
      content.setLeft(target.right() + 4);
      content.setWidth(textWidth);
    }
    painter.drawPixmap(target, image_, QRectF(image_.rect()));
  }
  if (!label.isEmpty()) {
    painter.setPen(titleColor_);
    painter.setFont(font());
    painter.drawText(content, Qt::AlignCenter, label);
  }
  if (borderWidth_ > 0) {
    // A stroke is centred on its path, so the path moves in by half the width to keep the border
    // inside the bounds; with radius 15 and width 2 the path has radius 14.
    const double inset = borderWidth_ / 2;
    QPainterPath edge;
    const double inner = std::max(0.0, radius - inset);
    edge.addRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), inner, inner);
    painter.strokePath(edge, QPen(presentedBorderColor_, borderWidth_));
  }
}
