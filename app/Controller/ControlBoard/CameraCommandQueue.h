#pragma once

// The camera commands of the effect panel, with the raw values of the camera manager's command
// kinds (brightness 3, flicker 4, gamma 8).
enum class EffectCommand : int { brightness = 3, flicker = 4, gamma = 8 };

// The camera manager's command queue as the boards see it: queues one camera command and
// returns at once; the control's value changes only when the command has succeeded, later.
// `value` is a fraction 0 to 1 for brightness and gamma and the FlickerMode raw value for
// flicker. Main thread.
class CameraCommandQueue {
 public:
  virtual ~CameraCommandQueue() = default;
  virtual void enqueueUVCEvent(EffectCommand mode, float value) = 0;
};
