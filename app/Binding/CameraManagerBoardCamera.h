#pragma once

#include <functional>
#include <memory>

#include "Controller/ControlBoard/CameraCommandQueue.h"
#include "Controller/ControlBoard/ControlBoardCamera.h"
#include "Extensions/Observable.h"

class CameraManager;

// The camera manager as the control boards see it: the boards' raw ids are the manager's enum
// values, the flags are the manager's own observables, and the image controls are copied out of
// the manager's records. A display id the manager does not know is ignored (the boards only send
// catalogue ids). Change closures are appended to the manager's observables, so they run on its
// main queue like the manager's own. Main thread; the manager outlives the adapter.
class CameraManagerBoardCamera final : public ControlBoardCamera {
 public:
  explicit CameraManagerBoardCamera(CameraManager& camera) : camera_(camera) {}

  int connectMode() const override;
  void addConnectModeChanged(std::function<void(int)> closure) override;

  int displayMode() const override;
  void setDisplayMode(int id) override;
  void addDisplayModeChanged(std::function<void(int)> closure) override;

  bool flag(Flag flag) const override;
  void setFlag(Flag flag, bool on) override;
  void addFlagChanged(Flag flag, std::function<void(bool)> closure) override;

  void addDetectEventChanged(std::function<void(double)> closure) override;

  bool is360Camera() const override;

  Control brightness() const override;
  Control gamma() const override;
  Control nr() const override;
  FlickerControl flicker() const override;
  void setNrValue(float fraction) override;

 private:
  Observable<bool>& observableOf(Flag flag) const;

  CameraManager& camera_;
};

// The manager's command queue for the effect panel: the panel's command kinds are the manager's
// by raw value.
class CameraManagerBoardCommands final : public CameraCommandQueue {
 public:
  explicit CameraManagerBoardCommands(CameraManager& camera) : camera_(camera) {}
  void enqueueUVCEvent(EffectCommand mode, float value) override;

 private:
  CameraManager& camera_;
};
