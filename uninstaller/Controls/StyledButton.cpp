/*
 * Two paths lead to applyLook: setters go through updateSelectedAppearance with the look for
 * state_, and pointer events go through setPointerInside to the hover look or back. applyLook
 * stores the outcome in the face fields that paintEvent reads. The border has two values: border_
 * is the final colour, presentedBorder_ the one painted while the animation runs. Since
 * isSelected_ plays no part here, a caller that changes the state must call
 * updateSelectedAppearance afterwards.
 */
#include "Controls/StyledButton.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kBorderAnimationMs = 100;
constexpr int kImageTitleGap = 8;
constexpr int kPadding = 10;
}  // namespace

StyledButton::StyledButton(QSize frame, QWidget* parent) : QPushButton(parent) {
  if (frame.isValid()) resize(frame);
  // Without tracking, moves arrive only while a mouse button is held, and a pointer crossing the
  // edge of roiArea_ inside the widget would go unnoticed.
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  borderAnimation_.setDuration(kBorderAnimationMs);
  connect(&borderAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    presentedBorder_ = value.value<QColor>();
    update();
  });
  updateSelectedAppearance(state_);
  // With no valid frame the area is 0 x 0 and contains no point, so pointer events never bring the
  // hover look.
  if (roiArea_.isNull()) roiArea_ = QRect(QPoint(0, 0), frame.isValid() ? frame : QSize(0, 0));
}

void StyledButton::setCornerRadius(qreal radius) {
  cornerRadius_ = radius;
  update();
}

void StyledButton::setBorderWidth(qreal width) {
  borderWidth_ = width;
  update();
}

void StyledButton::setBorderColor(const QColor& color) {
  looks_.borderColor = color;
  updateSelectedAppearance(state_);
}
void StyledButton::setTextColor(const QColor& color) {
  looks_.textColor = color;
  updateSelectedAppearance(state_);
}
void StyledButton::setHoverColor(const QColor& color) {
  looks_.hoverColor = color;
  updateSelectedAppearance(state_);
}
void StyledButton::setHoverTextColor(const QColor& color) {
  looks_.hoverTextColor = color;
  updateSelectedAppearance(state_);
}
void StyledButton::setActiveBorderColor(const QColor& color) {
  looks_.activeBorderColor = color;
  updateSelectedAppearance(state_);
}
void StyledButton::setActiveTextColor(const QColor& color) {
  looks_.activeTextColor = color;
  updateSelectedAppearance(state_);
}
void StyledButton::setUnselectedImage(const QPixmap& image) {
  looks_.unselectedImage = image;
  updateSelectedAppearance(state_);
}
void StyledButton::setSelectedImage(const QPixmap& image) {
  looks_.selectedImage = image;
  updateSelectedAppearance(state_);
}

void StyledButton::setHoverImage(const std::optional<QPixmap>& image) {
  looks_.hoverImage = image;
  updateSelectedAppearance(state_);
}

void StyledButton::updateSelectedAppearance(bool selected) { applyLook(SelectionLook(looks_, selected)); }

void StyledButton::mouseEntered() {
  if (!respondsToPointer()) return;
  applyLook(HoverLook(looks_));
}

void StyledButton::mouseExited() {
  if (!respondsToPointer()) return;
  resetAppearance();
}

void StyledButton::resetAppearance() {
  // Cleared first because applyLook keeps the old background when a look names none; one that the
  // look does name still wins.
  setLayerBackgroundColor(Qt::transparent);
  updateSelectedAppearance(state_);
}

void StyledButton::setLayerBackgroundColor(const QColor& color) {
  background_ = color;
  update();
}

// Opacity, background and image keep their last value when the look leaves them out; border and
// title are replaced each time. A new image can change sizeHint, hence updateGeometry.
void StyledButton::applyLook(const ButtonLook& look) {
  if (look.opacity) alpha_ = *look.opacity;
  if (look.background) background_ = *look.background;
  animateBorderColor(look.border);
  titleColor_ = look.title;
  if (look.image) image_ = *look.image;
  updateGeometry();
  update();
}

void StyledButton::animateBorderColor(const QColor& target) {
  // Compares with the final colour, so re-applying the same look mid-animation neither restarts
  // nor counts it.
  if (border_.rgba() == target.rgba()) return;
  ++borderAnimations_;
  // Needed when hidden too: a running animation would go on overwriting presentedBorder_.
  borderAnimation_.stop();
  if (isVisible()) {
    borderAnimation_.setStartValue(border_);
    borderAnimation_.setEndValue(target);
    borderAnimation_.start();
  } else {
    // Nothing on screen to move: the face shows the new colour when it first appears.
    presentedBorder_ = target;
  }
  border_ = target;
}

void StyledButton::setPointerInside(bool inside) {
  // Many moves inside the area give one mouseEntered. The flag changes even while the button
  // ignores the pointer, so a pointer already inside when it is enabled brings no mouseEntered
  // until it leaves and returns.
  if (inside == pointerInside_) return;
  pointerInside_ = inside;
  if (inside) {
    mouseEntered();
  } else {
    mouseExited();
  }
}

void StyledButton::enterEvent(QEnterEvent* event) {
  QPushButton::enterEvent(event);
  setPointerInside(roiArea_.contains(event->position().toPoint()));
}

void StyledButton::leaveEvent(QEvent* event) {
  QPushButton::leaveEvent(event);
  setPointerInside(false);
}

void StyledButton::mouseMoveEvent(QMouseEvent* event) {
  QPushButton::mouseMoveEvent(event);
  setPointerInside(roiArea_.contains(event->position().toPoint()));
}

QSize StyledButton::sizeHint() const {
  const QFontMetrics metrics(font());
  int width = 2 * kPadding;
  int height = metrics.height() + kPadding;
  const QSize imageSize = image_.deviceIndependentSize().toSize();
  if (!image_.isNull()) {
    width += imageSize.width();
    height = std::max(height, imageSize.height() + 4);
  }
  // The gap counts only when both parts are there: an 18-wide image and a 100-wide title give 20 +
  // 18 + 8 + 100 = 146.
  if (!text().isEmpty()) width += metrics.horizontalAdvance(text()) + (image_.isNull() ? 0 : kImageTitleGap);
  return {width, height};
}

void StyledButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(alpha_);
  const QRectF bounds = rect();
  QPainterPath face;
  face.addRoundedRect(bounds, cornerRadius_, cornerRadius_);
  painter.setClipPath(face);
  painter.fillPath(face, background_);

  const QSize imageSize = image_.deviceIndependentSize().toSize();
  const QFontMetrics metrics(font());
  const int titleWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
  const int gap = (!image_.isNull() && titleWidth > 0) ? kImageTitleGap : 0;
  const int contentWidth = (image_.isNull() ? 0 : imageSize.width()) + gap + titleWidth;
  // Centres image, gap and title as one block: in a 140-wide button, 18 + 8 + 60 = 86 starts at x
  // = 27, and the title at 53.
  int x = (width() - contentWidth) / 2;
  if (!image_.isNull()) {
    painter.drawPixmap(QPoint(x, (height() - imageSize.height()) / 2), image_);
    x += imageSize.width() + gap;
  }
  if (titleWidth > 0) {
    painter.setPen(titleColor_);
    painter.drawText(QRect(x, 0, titleWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  }
  if (borderWidth_ > 0) {
    painter.setClipping(false);
    painter.setPen(QPen(presentedBorder_, borderWidth_));
    painter.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so moving in by half its width keeps it within the widget:
    // width 1 insets by 0.5.
    const qreal inset = borderWidth_ / 2;
    painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), cornerRadius_, cornerRadius_);
  }
}
