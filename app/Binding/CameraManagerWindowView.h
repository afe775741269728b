#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MainWindowPorts.h"
#include "MainWindowVisionService.h"

class CameraManager;
class IVisionService;
class MainQueue;
class USBManager;

// The camera manager as the main window sees it. The window keeps its own copies of the
// connect-mode and display-mode enums; this view mirrors the manager's two observables into
// observables of those copies (same raw values), both ways, writing only on a change so the
// mirror settles after one round. The window's class-keyed registries are kept here and fed by
// one registration with the manager. Main thread only; the manager, the USB manager and the main
// queue outlive the view.
class CameraManagerWindowView final : public main_window::CameraManagerView {
 public:
  CameraManagerWindowView(CameraManager& camera, USBManager& usb, MainQueue& mainQueue);
  ~CameraManagerWindowView() override;

  Observable<main_window::ConnectMode>& connectMode() override { return *connectMode_; }
  Observable<main_window::Display>& displayMode() override { return *displayMode_; }
  Observable<bool>& isSpeakerConnect() override;
  Observable<bool>& isAutoTracking() override;
  Observable<bool>& isFaceAutoDetect() override;
  Observable<VerticalFovMode>& verticalFov() override;

  void addRoiObserver(const std::string& className, RoiHandler handler) override;
  void addDisplayModeObserver(const std::string& className, std::function<void()> handler) override;

  main_window::CameraFormat cameraFormat() const override;
  bool is360Camera() const override;
  Projection projection() const override;
  std::uint16_t apiVersion() const override;
  // The manager's current service; a service that is not the engine's answers nothing.
  main_window::VisionService& manager() override;
  void connectCamera() override;
  std::string firmwareVersion() const override;
  std::string vendorId() const override;
  std::string productId() const override;

 private:
  struct State;
  CameraManager& camera_;
  USBManager& usb_;
  std::shared_ptr<State> state_;  // held weakly by the manager's closures
  std::shared_ptr<Observable<main_window::ConnectMode>> connectMode_;
  std::shared_ptr<Observable<main_window::Display>> displayMode_;
  std::shared_ptr<IVisionService> boundService_;  // kept while its calls are bound
  std::unique_ptr<main_window::VisionService> vision_;
};
