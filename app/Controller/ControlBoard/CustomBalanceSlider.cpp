/*
 * Places the slider's parts and turns mouse drags on the thumb into values. The constructor builds
 * the track, then the tint bar, then the thumb, and the later two take their position from the
 * track. Mouse events caught by eventFilter() become pan states for pannedWithRecognizer(), which
 * moves the thumb through moveThumb() and reports value() to the handlers. The unrounded
 * thumbLeft_ links both directions: moveThumb() writes it and value() reads it.
 */
#include "Controller/ControlBoard/CustomBalanceSlider.h"

#include <QMouseEvent>

#include "Controller/ControlBoard/CustomView.h"
#include "Controller/ControlBoard/ResourceTable.h"
#include "Controller/ControlBoard/ThumbView.h"

CustomBalanceSlider::CustomBalanceSlider(const QRect& frame, QWidget* parent)
    : QWidget(parent),
      backgroundColor(ResourceTable::color("veryLightPinkColor", Qt::lightGray)),
      highlightColor(ResourceTable::color("lightPinkColor", Qt::white)),
      lineColor(ResourceTable::color("75Color", Qt::darkGray)),
      tintColor(ResourceTable::color("tintColor", Qt::blue)) {
  // The setup calls below read width() and height(), so the geometry has to be set first.
  setGeometry(frame);
  setupBackgroundView();
  setupTintView();
  setupThumbView();
}

CustomBalanceSlider::~CustomBalanceSlider() = default;

double CustomBalanceSlider::trackWidth() const { return backgroundView ? backgroundView->width() : 0; }

void CustomBalanceSlider::setupBackgroundView() {
  if (backgroundView) {
    setupItems();
    return;
  }
  backgroundView = new CustomView(this);
  const double h = thumbHeight();
  // The track is inset by half a thumb at each end, so the thumb's centre can reach both ends
  // without leaving the slider. A 130 x 16 slider with a thumb of 10 gets a track at x = 5, y = 7,
  // 120 wide and 2 high.
  backgroundView->setGeometry(QRectF(h / 2, (height() - backgroundViewHeight) / 2, width() - thumbSize.width(),
                                     backgroundViewHeight)
                                  .toRect());
  backgroundView->setColor(lineColor);
  backgroundView->setCornerRadius(backgroundViewHeight / 2);
  setupItems();
}

void CustomBalanceSlider::setupTintView() {
  if (tintView) return;
  tintView = new CustomView(this);
  const double h = thumbHeight();
  // Normal sliders grow their tint from the left end, the others from the middle. The width stays
  // 0 until the first moveThumb().
  const double startX = type_ == CustomSliderType::Normal ? h / 2 : backgroundView->geometry().center().x();
  const double y = backgroundView->y() + (backgroundView->height() - backgroundViewHeight) / 2;
  tintView->setGeometry(QRectF(startX, y, 0, backgroundViewHeight).toRect());
  tintView->setColor(tintColor);
}

void CustomBalanceSlider::setupThumbView() {
  if (thumbView) return;
  thumbView = new ThumbView(this);
  thumbView->setColor(backgroundColor);
  const double h = thumbHeight();
  // For the 130-point slider the centre starts at 5, so thumbLeft_ is 0 and so is the value; a
  // start in the middle would be 5 + 60 = 65.
  const double centreX = type_ == CustomSliderType::Normal ? h / 2 : h / 2 + trackWidth() / 2;
  const double centreY = backgroundView->y() + backgroundView->height() / 2.0;
  thumbLeft_ = centreX - thumbSize.width() / 2;
  thumbView->setGeometry(
      QRectF(thumbLeft_, centreY - thumbSize.height() / 2, thumbSize.width(), thumbSize.height())
          .toRect());
  thumbView->installEventFilter(this);  // the pan lives on the thumb alone
  // Keeps the thumb above the track and tint, so they cannot cover it or take its mouse events.
  thumbView->raise();
}

void CustomBalanceSlider::setType(CustomSliderType type) {
  type_ = type;
  setupItems();
}

// The old tick is deleted first, so repeated calls never leave two. During construction this
// returns early because the tint bar does not exist yet.
void CustomBalanceSlider::setupItems() {
  delete centerView;
  centerView = nullptr;
  if (!backgroundView || !tintView) return;
  if (type_ != CustomSliderType::Balance) return;
  centerView = new CustomView(this);
  const QPointF centre(backgroundView->x() + backgroundView->width() / 2.0,
                       backgroundView->y() + backgroundView->height() / 2.0);
  centerView->setGeometry(QRectF(centre.x() - itemSize.width() / 2, centre.y() - itemSize.height() / 2,
                                 itemSize.width(), itemSize.height())
                              .toRect());
  centerView->setColor(lineColor);
  centerView->stackUnder(tintView);
  // A child created after its parent is on screen stays hidden until shown.
  centerView->show();
}

// Calls no handler, so an owner can place the thumb without getting a report back. With W = 120
// and f = 0.25, x is 35, thumbLeft_ becomes 30 and value() gives 30 / 120 = 0.25.
void CustomBalanceSlider::moveThumb(double x) {
  if (!thumbView || !tintView) return;
  const double h = thumbHeight();
  const double W = trackWidth();
  // The clamped x is also used for the tint, so bar and thumb agree when the drag goes past an
  // end.
  x = BalanceSliderGeometry::clampThumbCentre(x, h, W);
  thumbLeft_ = x - thumbSize.width() / 2;
  thumbView->move(QPointF(thumbLeft_, thumbView->y()).toPoint());
  const TintSpan tint = BalanceSliderGeometry::tintFor(type_, x, h, W, itemSize.width());
  tintView->setGeometry(QRectF(tint.x, tintView->y(), tint.width, tintView->height()).toRect());
}

float CustomBalanceSlider::value() const {
  if (!backgroundView || !thumbView) return 0.0f;
  return BalanceSliderGeometry::valueFor(thumbLeft_, trackWidth());
}

void CustomBalanceSlider::pannedWithRecognizer(PanState state, QPointF location) {
  if (!isEnabled) return;
  // A track without width has no position to report; its value would be a division by zero.
  const bool reports = trackWidth() > 0;
  switch (state) {
    case PanState::changed:
      thumbView->setColor(highlightColor);
      moveThumb(location.x());
      if (reports && sliderHandler) sliderHandler(value());
      break;
    case PanState::ended:
    case PanState::cancelled:
    case PanState::failed:
      thumbView->setColor(backgroundColor);
      // `location` is not used here: the final value is that of the last move, which is why a
      // cancelled drag can pass an empty point.
      if (reports && sliderCompletedHandler) sliderCompletedHandler(value());
      break;
    case PanState::possible:
    case PanState::began:
      break;
  }
}

bool CustomBalanceSlider::eventFilter(QObject* watched, QEvent* event) {
  if (watched != thumbView) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      panning_ = false;
      // Mapped to the slider's coordinates because the thumb moves during the drag, so positions
      // relative to it would shift with it.
      pannedWithRecognizer(PanState::possible, thumbView->mapToParent(mouse->position()));
      return false;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!(mouse->buttons() & Qt::LeftButton)) return false;
      const QPointF location = thumbView->mapToParent(mouse->position());
      // A drag begins with the first move, not with the press, so a click without movement calls
      // neither handler.
      if (!panning_) {
        panning_ = true;
        pannedWithRecognizer(PanState::began, location);
      }
      pannedWithRecognizer(PanState::changed, location);
      return false;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || !panning_) return false;
      // Cleared before reporting, so an UngrabMouse or Hide that follows does not complete the
      // same drag twice.
      panning_ = false;
      pannedWithRecognizer(PanState::ended, thumbView->mapToParent(mouse->position()));
      return false;
    }
    case QEvent::UngrabMouse:
    case QEvent::Hide:
      // A drag that loses the mouse or its thumb gets no release, so it is finished here; the
      // colour is reset and the completed handler still runs.
      if (panning_) {
        panning_ = false;
        pannedWithRecognizer(PanState::cancelled, {});
      }
      return false;
    default:
      return false;
  }
}
