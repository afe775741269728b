/*
 * Translates between the boards' plain ints, flags and control records and the camera manager's
 * own types. Reads take the observable's current value and writes go through setValue, so no
 * second copy of the state is kept here. Flag calls share one lookup, observableOf, which maps a
 * flag to its observable.
 */
#include "Binding/CameraManagerBoardCamera.h"

#include "Manager/CameraManager.h"

namespace {

// The result is filled by position, with max ahead of min, so the order here has to match the
// field order of Control.
ControlBoardCamera::Control controlOf(const RangedControl& control) {
  return {control.enable, control.max, control.min, control.value};
}

}  // namespace

int CameraManagerBoardCamera::connectMode() const { return static_cast<int>(camera_.connectMode->value()); }

void CameraManagerBoardCamera::addConnectModeChanged(std::function<void(int)> closure) {
  camera_.connectMode->addValueChanged([closure = std::move(closure)](ConnectMode mode) {
    closure(static_cast<int>(mode));
  });
}

int CameraManagerBoardCamera::displayMode() const { return static_cast<int>(camera_.displayMode->value()); }

void CameraManagerBoardCamera::setDisplayMode(int id) {
  // An unknown id yields no mode, and the observable isn't touched at all.
  if (const auto mode = DisplayFromRawValue(id)) camera_.displayMode->setValue(*mode);
}

void CameraManagerBoardCamera::addDisplayModeChanged(std::function<void(int)> closure) {
  camera_.displayMode->addValueChanged([closure = std::move(closure)](Display mode) {
    closure(static_cast<int>(mode));
  });
}

// Being const doesn't stop this from returning a writable observable, because the camera is held
// by reference. A new flag needs its own case, or it would fall through to the auto-detect
// observable.
Observable<bool>& CameraManagerBoardCamera::observableOf(Flag flag) const {
  switch (flag) {
    case Flag::isAutoDetect: return *camera_.isAutoDetect;
    case Flag::isAutoTracking: return *camera_.isAutoTracking;
    case Flag::isFaceAutoDetect: return *camera_.isFaceAutoDetect;
    case Flag::isFaceAutoTracking: return *camera_.isFaceAutoTracking;
    case Flag::drawNormalRect: return *camera_.drawNormalRect;
    case Flag::drawTrackingRect: return *camera_.drawTrackingRect;
    case Flag::drawIgnoreRect: return *camera_.drawIgnoreRect;
  }
  return *camera_.isAutoDetect;  // not reached: every flag is listed
}

bool CameraManagerBoardCamera::flag(Flag flag) const { return observableOf(flag).value(); }
void CameraManagerBoardCamera::setFlag(Flag flag, bool on) { observableOf(flag).setValue(on); }
void CameraManagerBoardCamera::addFlagChanged(Flag flag, std::function<void(bool)> closure) {
  observableOf(flag).addValueChanged(std::move(closure));
}

void CameraManagerBoardCamera::addDetectEventChanged(std::function<void(double)> closure) {
  camera_.detectEvent->addValueChanged(std::move(closure));
}

bool CameraManagerBoardCamera::is360Camera() const { return camera_.is360Camera(); }

ControlBoardCamera::Control CameraManagerBoardCamera::brightness() const { return controlOf(camera_.brightness()); }
ControlBoardCamera::Control CameraManagerBoardCamera::gamma() const { return controlOf(camera_.gamma()); }
ControlBoardCamera::Control CameraManagerBoardCamera::nr() const { return controlOf(camera_.nr()); }

ControlBoardCamera::FlickerControl CameraManagerBoardCamera::flicker() const {
  // Taken once, so that the enable state and the value come from the same record.
  const Flicker flicker = camera_.flicker();
  return {flicker.enable, static_cast<int>(flicker.value)};
}

void CameraManagerBoardCamera::setNrValue(float fraction) { camera_.setNrValue(fraction); }

void CameraManagerBoardCommands::enqueueUVCEvent(EffectCommand mode, float value) {
  // The cast goes by number and checks nothing, so both enums must keep equal values for equal
  // commands.
  camera_.enqueueUVCEvent(static_cast<UVCMode>(static_cast<int>(mode)), value);
}
