#pragma once

#include <functional>

#include "Manager/CameraManagerTypes.h"

// What the control boards read from and write to the camera manager. The camera manager binds
// it with a thin adapter; tests use a recording fake. Values are the raw ids the settings and
// the engine share: display modes as `Display` ids (compose 10 ... audioFit 91), the connection
// as its `ConnectMode` raw value (connected 2). Change closures run on the main queue, in a
// later turn than the write (also when a value is set to itself); a board registers them once
// and holds itself weakly in them. Main thread only.
class ControlBoardCamera {
 public:
  static constexpr int kConnected = static_cast<int>(ConnectMode::connected);

  // The observable flags of the camera manager that the boards show and switch.
  enum class Flag { isAutoDetect, isAutoTracking, isFaceAutoDetect, isFaceAutoTracking,
                    drawNormalRect, drawTrackingRect, drawIgnoreRect };

  // A camera image control as the camera manager holds it: values are fractions 0 to 1 of the
  // range [min, max], which is shown to the user in the control's own units.
  struct Control {
    bool enable = false;
    float max = 0;
    float min = 0;
    float value = 0;
  };
  struct FlickerControl {
    bool enable = false;
    int value = 0;  // FlickerMode raw value
  };

  virtual ~ControlBoardCamera() = default;

  virtual int connectMode() const = 0;
  virtual void addConnectModeChanged(std::function<void(int)> closure) = 0;

  virtual int displayMode() const = 0;
  // Sets the mode and notifies its observers (the camera manager's own ones apply it).
  virtual void setDisplayMode(int id) = 0;
  virtual void addDisplayModeChanged(std::function<void(int)> closure) = 0;

  virtual bool flag(Flag flag) const = 0;
  virtual void setFlag(Flag flag, bool on) = 0;
  virtual void addFlagChanged(Flag flag, std::function<void(bool)> closure) = 0;

  // Set on every detection (the time in milliseconds).
  virtual void addDetectEventChanged(std::function<void(double)> closure) = 0;

  virtual bool is360Camera() const = 0;

  virtual Control brightness() const = 0;
  virtual Control gamma() const = 0;
  virtual Control nr() const = 0;
  virtual FlickerControl flicker() const = 0;
  // The noise-reduction value is software state that only the board writes.
  virtual void setNrValue(float fraction) = 0;
};
