#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MainWindowPorts.h"

class CameraManager;
class USBManager;

// The camera manager as the main window sees it: the manager's own observables, and the window's
// class-keyed registries, kept here and fed by one registration with the manager. Main thread
// only; the manager and the USB manager outlive the view.
class CameraManagerWindowView final : public main_window::CameraManagerView {
 public:
  CameraManagerWindowView(CameraManager& camera, USBManager& usb);
  ~CameraManagerWindowView() override;

  Observable<ConnectMode>& connectMode() override;
  Observable<Display>& displayMode() override;
  Observable<bool>& isSpeakerConnect() override;
  Observable<bool>& isAutoTracking() override;
  Observable<bool>& isFaceAutoDetect() override;
  Observable<VerticalFovMode>& verticalFov() override;

  void addRoiObserver(const std::string& className, RoiHandler handler) override;
  void addDisplayModeObserver(const std::string& className, std::function<void()> handler) override;

  CameraFormat cameraFormat() const override;
  bool is360Camera() const override;
  Projection projection() const override;
  std::uint16_t apiVersion() const override;
  std::shared_ptr<IVisionService> manager() override;
  void connectCamera() override;
  std::string firmwareVersion() const override;
  std::string vendorId() const override;
  std::string productId() const override;

 private:
  struct State;
  CameraManager& camera_;
  USBManager& usb_;
  std::shared_ptr<State> state_;  // held weakly by the manager's closures
};
