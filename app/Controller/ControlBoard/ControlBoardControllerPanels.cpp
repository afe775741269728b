/*
 * Turns clicks, hover and mode changes on the control board into service values and widget states.
 * Click handlers write to the camera and view model, while onDisplayModeChanged() and the enabling
 * helpers read the camera's switches back to decide what can be used. The face-scan animation has
 * its own small life cycle: startAutoDetectAnimation() creates the layer and notes the time, and
 * stopAutoDetecttAnimation() ends, restarts or postpones it. The widgets have to be built first,
 * as they are used without null checks.
 */
#include "Controller/ControlBoard/ControlBoardController.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Controller/ControlBoard/BoardImages.h"
#include "Controller/ControlBoard/BreathingLightView.h"
#include "Controller/ControlBoard/CustomBalanceSlider.h"
#include "Controller/ControlBoard/CustomButton.h"
#include "Controller/ControlBoard/CustomSwitch.h"
#include "Controller/ControlBoard/CustomView.h"
#include "Controller/ControlBoard/DisplayModeCatalog.h"
#include "Controller/ControlBoard/EffectValues.h"
#include "Controller/ControlBoard/ImageSequenceLayer.h"
#include "Controller/ControlBoard/ImageView.h"
#include "Controller/ControlBoard/ResourceTable.h"
#include "Controller/ControlBoard/ViewAlpha.h"
#include "MetalManager.h"
#include "Manager/CameraManager.h"
#include "Manager/ConfigManager.h"
#include "Manager/LanguageManager.h"
#include "Manager/LogManager.h"
#include "ViewModels/ControlBoardViewModel.h"
#include "defaults/UserDefaults.h"

namespace {


}  // namespace

// ---- Panels ----

void ControlBoardController::setVisibleAndUpdate(QWidget* view, bool visible) {
  // Showing or hiding a box changes the height the stacked panels need, so the frame update is
  // requested together with the visibility change.
  view->setVisible(visible);
  scheduleFrameUpdate();
}

void ControlBoardController::showPanels(bool connected) {
  if (connected) {
    // A navigator that has been split off stays hidden here when the connection comes back.
    const bool split = services_.viewModel.splitWindow->value();
    setVisibleAndUpdate(navigatorTitleView, !split);
    setVisibleAndUpdate(navigatorBox, !split);
    setVisibleAndUpdate(effectBox, true);
    setVisibleAndUpdate(controlBox, true);
    loadPresets();
    updateEffectConfig();
  } else {
    setVisibleAndUpdate(navigatorTitleView, false);
    setVisibleAndUpdate(navigatorBox, false);
    setVisibleAndUpdate(effectBox, false);
    setVisibleAndUpdate(controlBox, false);
  }
  // Runs on both paths, so the display mode buttons are also set up again when the connection is
  // lost.
  setupDisplayModeButtons();
}

void ControlBoardController::onClickSplitButton() {
  services_.log.debug("");
  if (!isConnected()) return;
  // The navigator is hidden before splitWindow is set, so whatever reacts to the new value finds
  // it hidden already.
  setVisibleAndUpdate(navigatorTitleView, false);
  setVisibleAndUpdate(navigatorBox, false);
  services_.viewModel.splitWindow->setValue(true);
}

void ControlBoardController::onSplitWindowChanged(bool split) {
  if (!isConnected()) return;
  setVisibleAndUpdate(navigatorTitleView, !split);
  setVisibleAndUpdate(navigatorBox, !split);
  // Selected means "box closed", as in toggleBox(). Without this mark the next click on the button
  // would toggle from the wrong state.
  mark(navigatorMoreButton, split);
  scheduleFrameUpdate();
}

// A selected button stands for a closed box. With the box open and the button unselected, a click
// marks it selected, then the last line reads the new value and hides the box; the next click
// reverses both. With the two lines swapped, that first click would leave the box open.
void ControlBoardController::toggleBox(CustomButton* sender, QWidget* box) {
  if (!isConnected()) return;
  mark(sender, !sender->isSelected);
  setVisibleAndUpdate(box, !sender->isSelected);
}

void ControlBoardController::onClickNavigatorMoreButton() { toggleBox(navigatorMoreButton, navigatorBox); }
void ControlBoardController::onClickControlMoreButton() { toggleBox(controlMoreButton, controlBox); }
void ControlBoardController::onClickDisplayMoreButton() { toggleBox(displayMoreButton, displayModeBox); }
void ControlBoardController::onClickEffectMoreButton() { toggleBox(effectMoreButton, effectBox); }

// ---- Detection and tracking ----

void ControlBoardController::onSwitchAutoDetect() {
  services_.log.debug("");
  services_.camera.isAutoDetect->setValue(autoDetectSwitch->on());
}

// The button's new mark is what the camera gets, unlike onClickFaceAutoTrack(), which flips the
// camera's own value and leaves the mark alone.
void ControlBoardController::onClickAutoTracking() {
  mark(autoTrackingButton, !autoTrackingButton->isSelected);
  services_.camera.isAutoTracking->setValue(autoTrackingButton->isSelected);
}

void ControlBoardController::onClickFaceAutoDetect() { services_.camera.isFaceAutoDetect->setValue(true); }

void ControlBoardController::onClickFaceAutoTrack() {
  services_.camera.isFaceAutoTracking->setValue(!services_.camera.isFaceAutoTracking->value());
}

void ControlBoardController::onClickRoiButton0() {
  services_.camera.drawNormalRect->setValue(!services_.camera.drawNormalRect->value());
}
void ControlBoardController::onClickRoiButton1() {
  services_.camera.drawTrackingRect->setValue(!services_.camera.drawTrackingRect->value());
}
void ControlBoardController::onClickRoiButton2() {
  services_.camera.drawIgnoreRect->setValue(!services_.camera.drawIgnoreRect->value());
}

void ControlBoardController::onSwitchMirror() {
  services_.log.debug("");
  const bool on = mirrorSwitch->on();
  services_.metal.mirror = on;
  services_.viewModel.mirror->setValue(on);
}

void ControlBoardController::onClickIgnoreButton() { services_.viewModel.editMode->setValue(EditMode::ignore); }

// Even with `enabled` true, the detect button stays disabled while face tracking is on.
void ControlBoardController::setFaceButtonsEnabled(bool enabled) {
  faceAutoTrackButton->setButtonEnabled(enabled);
  faceAutoDetectButton->setButtonEnabled(enabled && !services_.camera.isFaceAutoTracking->value());
}

// `enabled` alone does not free the tracking button: with isAutoDetect false it stays disabled and
// its row is dimmed to 0.3, while the switch is at full alpha. The switch is dimmed here but not
// moved; onDisplayModeChanged() does that.
void ControlBoardController::setDetectControlsEnabled(bool enabled) {
  if (enabled) {
    const bool autoDetect = services_.camera.isAutoDetect->value();
    autoTrackingButton->setButtonEnabled(autoDetect);
    ViewAlpha::set(autoTrackView, autoDetect ? 1.0 : 0.3);
    autoDetectSwitch->setAlphaValue(1.0);
  } else {
    autoTrackingButton->setButtonEnabled(false);
    ViewAlpha::set(autoTrackView, 0.3);
    autoDetectSwitch->setAlphaValue(0.3);
  }
  ViewAlpha::set(autoDetectLabel, enabled ? 1.0 : 0.3);
  ViewAlpha::set(ignoreButtonView, enabled ? 1.0 : 0.3);
  ignoreButton->setButtonEnabled(enabled);
}

namespace {
// Shared by onDisplayModeChanged() and stopAutoDetecttAnimation(), so both agree on the modes
// without detection.
bool detectionIsOff(int mode) { return mode == DisplayId::focus || mode == DisplayId::topDown; }
}  // namespace

void ControlBoardController::onDisplayModeChanged(int mode) {
  if (detectionIsOff(mode)) {
    faceAutoDetectButton->setButtonEnabled(false);
    faceAutoTrackButton->setButtonEnabled(false);
    setDetectControlsEnabled(false);
    autoDetectSwitch->setOn(false, true);
    // Takes no mode: it asks the camera for the current one, so the camera must already report the
    // new mode for the animation to end as "detection off".
    stopAutoDetecttAnimation();
    return;
  }
  setFaceButtonsEnabled(true);
  setDetectControlsEnabled(true);
  // The position comes from the camera's stored value, not from where the switch was left in a
  // mode without detection.
  autoDetectSwitch->setOn(services_.camera.isAutoDetect->value(), true);
  if (services_.camera.isFaceAutoTracking->value()) {
    mark(faceAutoTrackButton, true);
    faceAutoDetectButton->setButtonEnabled(false);
    startAutoDetectAnimation();
  }
}

// A call while a layer exists changes nothing, so a running animation keeps its start time. Frame
// numbers are padded to four digits: n = 7 loads icon_facescan0007. A picture that cannot be
// loaded is skipped and the sequence gets shorter.
void ControlBoardController::startAutoDetectAnimation() {
  if (autoDetectAnimationLayer_) return;
  std::vector<QPixmap> frames;
  for (int n = 1; n <= 24; ++n) {
    QPixmap frame = BoardImages::image(QStringLiteral("icon_facescan%1").arg(n, 4, 10, QLatin1Char('0')));
    if (!frame.isNull()) frames.push_back(std::move(frame));
  }
  autoDetectAnimationLayer_ =
      imageSequenceLayer(services_.scheduler, std::move(frames), kFaceScanFrameTime, faceAutoDetectImage->rect());
  // Giving a widget a new parent hides it, so show() has to come after this.
  autoDetectAnimationLayer_->setParent(faceAutoDetectImage);
  autoDetectAnimationLayer_->show();
  faceAutoDetectImageStart = std::chrono::duration<double>(services_.scheduler.clock().Now()).count();
  faceAutoDetectImage->setImage(QPixmap());
}

// Pass false when a new animation follows at once; the picture then stays empty instead of
// flashing the default icon.
void ControlBoardController::endAnimation(bool showDefaultImage) {
  autoDetectAnimationLayer_.reset();
  if (showDefaultImage) faceAutoDetectImage->setImage(BoardImages::image(QStringLiteral("icon_facescan_default")));
}

void ControlBoardController::stopAutoDetecttAnimation() {
  if (!autoDetectAnimationLayer_) return;
  if (detectionIsOff(DisplayId::current(services_.camera))) {
    endAnimation(true);
    faceAutoDetectButton->setButtonEnabled(false);
    faceAutoTrackButton->setButtonEnabled(false);
  } else if (services_.camera.isFaceAutoTracking->value()) {
    // The old layer has to go first, since startAutoDetectAnimation() returns early while one
    // exists.
    endAnimation(false);
    startAutoDetectAnimation();
    faceAutoDetectButton->setButtonEnabled(false);
    faceAutoTrackButton->setButtonEnabled(true);
  } else {
    const double now = std::chrono::duration<double>(services_.scheduler.clock().Now()).count();
    // Keeps a short scan visible for at least kFaceScanMinimum. The new wait is the full minimum,
    // not the remainder: a stop at 0.3 of it is checked again at about 1.3. That check starts from
    // the top, so a mode change or tracking switched on meanwhile is respected. Until then the
    // buttons and the mark stay untouched.
    if (now - faceAutoDetectImageStart <= std::chrono::duration<double>(kFaceScanMinimum).count()) {
      // Turns null if the controller is destroyed during the wait, which makes the callback do
      // nothing.
      QPointer<ControlBoardController> self(this);
      faceScanTimer_ = services_.scheduler.scheduleAfter(kFaceScanMinimum, [self] {
        if (self) self->stopAutoDetecttAnimation();
      });
      return;
    }
    endAnimation(true);
    faceAutoDetectButton->setButtonEnabled(true);
    faceAutoTrackButton->setButtonEnabled(true);
  }
  mark(faceAutoDetectButton, false);
}

void ControlBoardController::mouseEntered() {
  if (!ignoreButton->buttonEnabled()) return;
  if (auto color = ResourceTable::color("tintColor")) ignoreButtonView->setColor(*color);
  else ignoreButtonView->setColor(Qt::transparent);
}

void ControlBoardController::mouseExited() {
  if (!ignoreButton->buttonEnabled()) return;
  if (auto color = ResourceTable::color("75Color")) ignoreButtonView->setColor(*color);
  else ignoreButtonView->setColor(Qt::transparent);
}

bool ControlBoardController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ignoreButtonView) {
    if (event->type() == QEvent::Enter) mouseEntered();
    if (event->type() == QEvent::Leave) mouseExited();
    // False lets the view handle its own enter and leave events as well.
    return false;
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      for (QLineEdit* field : {evTextField, lightingTextField, nrTextField, gammaTextField}) {
        // The result of control() decides whether the key press stops here or still reaches the
        // field.
        if (watched == field) return control(field, TextCommand::insertNewline);
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}
