#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QRect>
#include <optional>

#include "Controller/ControlBoard/TimedAnimation.h"
#include "Controls/ButtonLook.h"

class Scheduler;

// The application's push button, styled like a layer: corner radius, a border whose colour
// follows the look with a 0.1 s animation, a title colour and an image per look. The looks are
// the shared ButtonLook ones; the border moves on the given Scheduler.
//   normal (state off)  borderColor, textColor, unselectedImage
//   selected (state on) activeBorderColor, activeTextColor, selectedImage
//   hover               hoverColor as background and border, hoverTextColor, hoverImage if set
//   disabled            "veryLightPinkColor" border and title, alpha 0.3
// The state is set by the owner only (a press sends `clicked` and never flips it); after
// changing it the owner calls updateSelectedAppearance(). Enabling goes through
// setButtonEnabled(): a disabled button swallows every mouse event (and the keys that would
// press it), so it never sends its action. Qt's own enabled property is left alone. Hover is tracked over the area the button
// covered when it was created; a button made with an empty frame never shows the hover look.
class CustomButton : public QAbstractButton {
 public:
  static constexpr std::chrono::microseconds kBorderAnimation{100000};

  CustomButton(const QRect& frame, Scheduler& scheduler, QWidget* parent = nullptr);
  explicit CustomButton(Scheduler& scheduler, QWidget* parent = nullptr);
  ~CustomButton() override;

  // The area whose entering and leaving give the hover look; fixed at creation.
  std::optional<QRect> roiArea;
  bool buttonEnabled() const { return buttonEnabled_; }
  bool isSelected = false;

  bool state() const { return isChecked(); }
  void setState(bool on) { setChecked(on); }

  QString title() const { return text(); }
  void setTitle(const QString& title);

  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width);

  QColor borderColor() const { return looks_.borderColor; }
  void setBorderColor(const QColor& color);
  QColor activeBorderColor() const { return looks_.activeBorderColor; }
  void setActiveBorderColor(const QColor& color);
  QColor hoverColor() const { return looks_.hoverColor; }
  void setHoverColor(const QColor& color);
  QColor textColor() const { return looks_.textColor; }
  void setTextColor(const QColor& color);
  QColor hoverTextColor() const { return looks_.hoverTextColor; }
  void setHoverTextColor(const QColor& color);
  QColor activeTextColor() const { return looks_.activeTextColor; }
  void setActiveTextColor(const QColor& color);
  QPixmap unselectedImage() const { return looks_.unselectedImage; }
  void setUnselectedImage(const QPixmap& image);
  QPixmap hoverImage() const { return looks_.hoverImage.value_or(QPixmap()); }  // null: none
  void setHoverImage(const QPixmap& image);
  QPixmap selectedImage() const { return looks_.selectedImage; }
  void setSelectedImage(const QPixmap& image);

  void updateSelectedAppearance(bool selected);
  // isSelected, the state and the look together.
  void markSelected(bool selected) {
    isSelected = selected;
    setState(selected);
    updateSelectedAppearance(selected);
  }
  void setButtonEnabled(bool enabled);

  // What is shown now. layerBorderColor() is the border's end value; presentedBorderColor()
  // the colour drawn at this moment, which differs while the border animates.
  QColor layerBorderColor() const { return layerBorderColor_; }
  QColor presentedBorderColor() const { return presentedBorderColor_; }
  bool isAnimatingBorder() const { return borderAnimation_.isRunning(); }
  QColor backgroundColor() const { return background_; }
  QColor titleColor() const { return titleColor_; }
  QPixmap image() const { return image_; }
  double alphaValue() const { return alpha_; }
  bool isHovering() const { return hovering_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void nextCheckState() override {}

 private:
  void commonInit();
  void mouseEntered();
  void mouseExited();
  void resetAppearance();
  void refreshLook() { updateSelectedAppearance(state()); }
  void applyLook(const ButtonLook& look);
  void animateBorderColor(const QColor& color);
  void trackPointer(QPointF position);

  TimedAnimation borderAnimation_;
  bool buttonEnabled_ = true;
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  ButtonPalette looks_;

  QColor layerBorderColor_{Qt::transparent};
  QColor presentedBorderColor_{Qt::transparent};
  QColor background_{Qt::transparent};
  QColor titleColor_{Qt::gray};
  QPixmap image_;
  double alpha_ = 1.0;
  bool hovering_ = false;
};
