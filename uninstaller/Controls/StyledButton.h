#pragma once

#include <QPushButton>
#include <QVariantAnimation>

#include "Controls/ButtonLook.h"

// A push button that draws a rounded, layer-like face: background, border, title colour, image
// and opacity follow the looks of ButtonLook, and the border colour moves to a new value over
// 0.1 s while on screen (no animation when it already shows that value). The pointer area is the rectangle
// (0, 0, width, height) of the size the button had when it was made, and is never recomputed.
// Base of the uninstaller's CustomButton, which decides when the button
// answers the pointer. Main thread only.
class StyledButton : public QPushButton {
  Q_OBJECT

 public:
  explicit StyledButton(QSize frame = {}, QWidget* parent = nullptr);

  qreal cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(qreal radius);
  qreal borderWidth() const { return borderWidth_; }
  void setBorderWidth(qreal width);

  // Each stores the value, then re-applies the selected or unselected look by the state.
  void setBorderColor(const QColor& color);
  void setTextColor(const QColor& color);
  void setHoverColor(const QColor& color);
  void setHoverTextColor(const QColor& color);
  void setActiveBorderColor(const QColor& color);
  void setActiveTextColor(const QColor& color);
  void setUnselectedImage(const QPixmap& image);
  void setSelectedImage(const QPixmap& image);
  const ButtonPalette& looks() const { return looks_; }

  // The selection flag the owning page keeps; it picks the enabled look's colours.
  bool isSelected() const { return isSelected_; }
  void setIsSelected(bool selected) { isSelected_ = selected; }
  // The on/off state; it picks the look of updateSelectedAppearance. Setting it changes no look.
  bool state() const { return state_; }
  void setState(bool on) { state_ = on; }

  // The selected look (active colours, selected image) or the unselected one.
  void updateSelectedAppearance(bool selected);

  // Pointer entering or leaving the pointer area; both do nothing unless respondsToPointer().
  void mouseEntered();
  void mouseExited();

  // What the face shows now (the border as its final value, not mid-animation).
  QColor layerBorderColor() const { return border_; }
  QColor layerBackgroundColor() const { return background_; }
  void setLayerBackgroundColor(const QColor& color);
  QColor titleColor() const { return titleColor_; }
  QPixmap image() const { return image_; }
  qreal alphaValue() const { return alpha_; }
  // Border colour changes so far (each one animated when the button is on screen).
  int borderAnimationCount() const { return borderAnimations_; }
  QRect roiArea() const { return roiArea_; }

  QSize sizeHint() const override;

 protected:
  // Buttons with a hover image of their own make this public.
  void setHoverImage(const std::optional<QPixmap>& image);
  virtual bool respondsToPointer() const { return isEnabled(); }
  void applyLook(const ButtonLook& look);
  // Clear background, then the look of the state.
  void resetAppearance();

  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void animateBorderColor(const QColor& target);
  void setPointerInside(bool inside);

  ButtonPalette looks_;
  qreal cornerRadius_ = 0;
  qreal borderWidth_ = 0;
  bool isSelected_ = false;
  bool state_ = false;
  QRect roiArea_;
  bool pointerInside_ = false;

  QColor border_ = QColor(Qt::black);  // a fresh layer's border colour
  QColor presentedBorder_ = QColor(Qt::black);
  QColor background_ = QColor(Qt::transparent);
  QColor titleColor_;
  QPixmap image_;
  qreal alpha_ = 1.0;
  int borderAnimations_ = 0;
  QVariantAnimation borderAnimation_;
};
