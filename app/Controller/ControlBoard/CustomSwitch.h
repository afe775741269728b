#pragma once

#include <QColor>
#include <QPointF>
#include <QWidget>
#include <chrono>
#include <functional>

#include "Controller/ControlBoard/PanState.h"
#include "Controller/ControlBoard/TimedAnimation.h"

class CustomView;
class NSSwitchThumbView;
class Scheduler;

// An on/off toggle: a rounded track with a round thumb. A click toggles it (only while its
// alpha is exactly 1) and then sends the action; a drag on the thumb moves it by the drag gain,
// the state following the thumb's side, and at release sends the action before the thumb
// settles. The owner sets it with setOn(on, animated) and reads `on()` in its action. Thumb
// animations run on `scheduler`.
class CustomSwitch : public QWidget {
 public:
  CustomSwitch(const QRect& frame, Scheduler& scheduler, QWidget* parent = nullptr);
  ~CustomSwitch() override;

  bool on() const { return on_; }
  void setOn(bool on, bool animated);

  TimingCurve mediaTimingFunction = TimingCurve::easeIn;
  double thumbAnimationDuration = 0.2;
  double dragVelocityGain = 0.3;

  QColor onColor() const { return onColor_; }
  void setOnColor(const QColor& color) { onColor_ = color; }  // used from the next setOn()
  QColor offColor() const { return offColor_; }
  void setOffColor(const QColor& color);  // repaints the track at once, whatever the state
  QColor thumbColor() const { return thumbColor_; }
  void setThumbColor(const QColor& color);

  // The control's action, sent by a click and at the end of a drag.
  std::function<void()> action;

  // Opacity of the whole control; a click is taken only at exactly 1.0.
  double alphaValue() const { return alpha_; }
  void setAlphaValue(double alpha);

  CustomView* backgroundView = nullptr;
  NSSwitchThumbView* thumbView = nullptr;
  QColor trackColor() const { return trackColor_; }
  // The thumb's left edge, unrounded (the widget sits at the nearest whole point).
  double thumbX() const { return thumbX_; }
  bool isAnimating() const { return thumbAnimation_.isRunning(); }

  using PanState = ::PanState;
  // `translation` is the pan's whole horizontal movement since it began, in track points.
  void pannedWithPan(PanState state, double translation);
  void clickedWithClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void sendAction();
  void setTrackColor(const QColor& color);
  void placeThumb(double x);

  TimedAnimation thumbAnimation_;
  bool on_ = false;
  QColor onColor_{40, 150, 245};
  QColor offColor_{114, 114, 114};
  QColor thumbColor_{Qt::white};
  QColor trackColor_;
  double alpha_ = 1.0;
  double thumbX_ = 0;
  // Mouse tracking of the two recognizers: the click on the track, the pan on the thumb.
  QPointF pressAt_;
  bool pressed_ = false;
  bool pressOnThumb_ = false;
  bool panning_ = false;
};
