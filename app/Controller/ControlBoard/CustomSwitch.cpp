/*
 * Runs an on/off toggle whose track and thumb are child widgets watched by eventFilter(). The
 * filter sorts a left-button press into a click, which flips the state, or a pan of the thumb,
 * which goes through pannedWithPan(). Both use setOn(), the place where the state changes, and
 * placeThumb(), which moves the thumb widget; the owner hears of it through the action.
 */
#include "Controller/ControlBoard/CustomSwitch.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <cmath>

#include "Controller/ControlBoard/CustomView.h"
#include "Controller/ControlBoard/NSSwitchThumbView.h"
#include "Controller/ControlBoard/SwitchDrag.h"

namespace {
// Movement (in points) after which a press is a drag and no longer a click.
constexpr double kClickSlop = 2.0;
}  // namespace

CustomSwitch::CustomSwitch(const QRect& frame, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), thumbAnimation_(scheduler) {
  setGeometry(frame);
  backgroundView = new CustomView(this);
  backgroundView->setGeometry(rect());
  backgroundView->setCornerRadius(height() / 2.0);
  setTrackColor(offColor_);

  thumbView = new NSSwitchThumbView(backgroundView);
  // A square as high as the track, with a corner radius of half that, makes the thumb round; as
  // the track's child, its x counts from the track's left edge.
  thumbView->setGeometry(0, 0, backgroundView->height(), backgroundView->height());
  thumbView->fillColor = thumbColor_;
  thumbView->cornerRadius = height() / 2.0;

  backgroundView->installEventFilter(this);
  thumbView->installEventFilter(this);
  backgroundView->setBorderWidth(1);
  backgroundView->setBorderColor(QColor(117, 117, 117));
}

CustomSwitch::~CustomSwitch() = default;

void CustomSwitch::setTrackColor(const QColor& color) {
  trackColor_ = color;
  backgroundView->setColor(color);
}

void CustomSwitch::placeThumb(double x) {
  // The exact position is kept because drags and animations go on from it; rounding it would lose
  // steps below half a point.
  thumbX_ = x;
  thumbView->move(static_cast<int>(std::lround(x)), 0);
}

void CustomSwitch::setOffColor(const QColor& color) {
  offColor_ = color;
  setTrackColor(color);
}

void CustomSwitch::setThumbColor(const QColor& color) {
  thumbColor_ = color;
  thumbView->fillColor = color;
  thumbView->update();
}

void CustomSwitch::setAlphaValue(double alpha) {
  alpha_ = alpha;
  if (alpha == 1.0) {
    setGraphicsEffect(nullptr);
    return;
  }
  auto* effect = new QGraphicsOpacityEffect(this);
  effect->setOpacity(alpha);
  setGraphicsEffect(effect);  // takes ownership, drops the previous one
}

void CustomSwitch::setOn(bool on, bool animated) {
  setTrackColor(on ? onColor_ : offColor_);
  // Without animation the thumb stays where it is, which is what a running drag needs. With it, a
  // 60 by 24 switch moves the thumb to 60 - 24 = 36 for on, while on_ changes at once.
  if (animated) {
    const double from = thumbX_;
    const double to = on ? backgroundView->width() - thumbView->width() : 0;
    const auto duration = std::chrono::microseconds(std::llround(thumbAnimationDuration * 1e6));
    thumbAnimation_.start(duration, mediaTimingFunction, [this, from, to](double p) {
      placeThumb(from + (to - from) * p);
    });
  }
  on_ = on;
}

void CustomSwitch::sendAction() {
  if (action) action();
}

void CustomSwitch::clickedWithClick() {
  if (alpha_ != 1.0) return;
  setOn(!on_, true);
  sendAction();
}

void CustomSwitch::pannedWithPan(PanState state, double translation) {
  switch (state) {
    case PanState::changed: {
      thumbAnimation_.stop();  // the pointer has the thumb now
      const double w = thumbView->width();
      const double W = backgroundView->width();
      placeThumb(SwitchDrag::nextThumbX(thumbX_, w, W, translation, dragVelocityGain));
      setOn(SwitchDrag::isOnAt(thumbX_, w, W), false);
      break;
    }
    case PanState::ended:
      // The last changed step has already set on_, so the action reads the new state. on_ is read
      // again afterwards, so a value the action sets is the one the thumb settles on.
      sendAction();
      setOn(on_, true);
      break;
    default:
      break;
  }
}

bool CustomSwitch::eventFilter(QObject* watched, QEvent* event) {
  if (watched != backgroundView && watched != thumbView) return QWidget::eventFilter(watched, event);
  auto* mouse = dynamic_cast<QMouseEvent*>(event);
  if (!mouse) return false;
  // Global coordinates, because the thumb moves under the pointer and its local ones would shift
  // with it.
  const QPointF global = mouse->globalPosition();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (mouse->button() != Qt::LeftButton) return true;
      pressed_ = true;
      pressOnThumb_ = watched == thumbView;
      panning_ = false;
      pressAt_ = global;
      return true;
    case QEvent::MouseMove: {
      if (!pressed_) return true;
      const double t = global.x() - pressAt_.x();
      // A move of 1 across and 1 down adds up to 2 and may still be a click; 2 and 1 is past the
      // slop.
      if (!panning_ && (global - pressAt_).manhattanLength() <= kClickSlop) return true;
      if (!pressOnThumb_) {
        pressed_ = false;  // a drag on the track: neither a click nor a pan
        return true;
      }
      if (!panning_) {
        panning_ = true;
        pannedWithPan(PanState::began, t);
      }
      pannedWithPan(PanState::changed, t);
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (mouse->button() != Qt::LeftButton || !pressed_) return true;
      pressed_ = false;
      if (panning_) {
        panning_ = false;
        pannedWithPan(PanState::ended, global.x() - pressAt_.x());
      } else if (backgroundView->rect().contains(backgroundView->mapFromGlobal(global).toPoint())) {
        clickedWithClick();
      }
      return true;
    }
    default:
      return false;
  }
}

void CustomSwitch::paintEvent(QPaintEvent*) {}
