#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Extensions/CameraProjection.h"
#include "Extensions/Observable.h"

// What the windows of the main-window area use of the camera manager. The program binds the
// real manager with a thin adapter; tests use a recording fake. Main thread, except that the
// observables may be written from anywhere (they deliver on the main queue).
class CameraManagerInterface {
 public:
  virtual ~CameraManagerInterface() = default;

  // Starts the camera search in the background.
  virtual void connectCamera() = 0;
  // connectMode is `connected`.
  virtual bool isConnected() const = 0;
  virtual CameraFormat cameraFormat() const = 0;
  virtual bool is360Camera() const = 0;
  // Sets `resolutionChange`: the pipeline takes the new output size at its next frame.
  virtual void setResolutionChange(bool changed) = 0;
  // The camera-control object's firmware version text.
  virtual std::string firmwareVersion() const = 0;

  virtual std::shared_ptr<Observable<bool>> inReading() = 0;
  virtual std::shared_ptr<Observable<int>> FPS() = 0;
  virtual std::shared_ptr<Observable<int>> ketrelFPS() = 0;
  // The capture devices found, by localised name, in list order.
  virtual std::shared_ptr<Observable<std::vector<std::string>>> cameraDevices() = 0;
  virtual std::shared_ptr<Observable<std::string>> currentDeviceName() = 0;
};
