#pragma once

// The application menu's detection items as the camera manager drives them; the main window
// binds them to its actions. Called on the main queue.
class CameraMenu {
 public:
  virtual ~CameraMenu() = default;
  virtual void setAutoDetectOn(bool on) = 0;         // menuAutoDetect state
  virtual void setDetectOnceEnabled(bool enabled) = 0;  // menuDetectOnce enabled
  virtual void setAutoTrackOn(bool on) = 0;          // menuAutoTrack state
};
