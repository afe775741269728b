#pragma once

#include <QAction>

#include "AppDelegate.h"
#include "Manager/CameraMenu.h"

// The Edit menu's detection items of the application delegate, as the camera manager shows its
// switches on them. Main thread; items the menu does not have are passed over.
class DelegateCameraMenu final : public CameraMenu {
 public:
  explicit DelegateCameraMenu(AppDelegate& delegate) : delegate_(delegate) {}

  void setAutoDetectOn(bool on) override {
    if (delegate_.menuAutoDetect) delegate_.menuAutoDetect->setChecked(on);
  }
  void setDetectOnceEnabled(bool enabled) override {
    if (delegate_.menuDetectOnce) delegate_.menuDetectOnce->setEnabled(enabled);
  }
  void setAutoTrackOn(bool on) override {
    if (delegate_.menuAutoTrack) delegate_.menuAutoTrack->setChecked(on);
  }

 private:
  AppDelegate& delegate_;
};
