#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "CameraFixture.h"
#include "Controller/ControlBoard/ControlBoardServices.h"
#include "Controller/ControlBoard/DisplayModeCatalog.h"
#include "MetalManager.h"
#include "ViewModels/ControlBoardViewModel.h"

// Settings, the real camera manager over the simulated camera (its control link open, no
// capture), a manual main queue and scheduler for both boards, with the offscreen QApplication
// of the test program. The camera's image controls are read as a connection reads them; the
// camera answers as a 360-degree camera.
class BoardFixture : public CameraFixture {
 protected:
  // The processing-unit selectors of the controls the boards command.
  static constexpr std::uint8_t kBrightness = 0x02, kFlicker = 0x05, kGamma = 0x09;

  // A control the simulated camera was set to, with the virtual time it arrived: brightness and
  // gamma as the fraction of the camera's range, flicker as the mode's raw value.
  struct Command {
    UVCMode mode;
    float value;
    std::chrono::microseconds at;
    bool operator==(const Command&) const = default;
  };

  static void SetUpTestSuite() {
    if (!QApplication::instance()) {
      static int argc = 1;
      static char name[] = "app_boards_test";
      static char* argv[] = {name, nullptr};
      new QApplication(argc, argv);  // lives to the end of the program
    }
  }

  BoardFixture() : viewModel(*main) {
    // The application's own English texts, so the screenshots show the real titles.
    std::filesystem::copy_file(CORVALLE_SOURCE_DIR "/app/Resources/en.json", app.resourceDir / "en.json");
    Config().gridComposeMode = true;
    Config().customPresetTitle = "Custom";
    for (const auto& [name, ev, lighting] : {std::tuple{"Standard", 0.0, 50}, std::tuple{"Bright", 1.0, 80},
                                             std::tuple{"Custom", -0.5, 30}}) {
      auto preset = std::make_shared<PresetModel>();
      preset->name = name;
      preset->displayName = name;
      preset->ev = ev;
      preset->lighting = lighting;
      preset->gamma = 300;
      preset->nr = 40;
      Config().presets.push_back(preset);
    }
    // Exposure in a hundred steps, so that every fraction the tests send is a whole step; the
    // camera in the middle of it, gamma at its lowest, flicker automatic.
    cameraControl->SetPuControl(kBrightness, {-50, 50, 0, 0, 1});
    cameraControl->SetPuControl(kGamma, {100, 500, 100, 300, 1});
    cameraControl->SetPuControl(kFlicker, {0, 2, 0, 1, 1});
    PlugCamera();
    Make();
    EXPECT_EQ(usb->openUSBFromVID(kVid, kPid), 0);
    ReadCameraControls();
    SetThreeSixty(true);
    manager->displayMode->addValueChanged([this](Display mode) {
      if (!ownWrite_) modesSet.push_back(DisplayId::of(mode));
    });
  }

  ~BoardFixture() override {
    manager.reset();  // its observers call into this fixture
    RunAll();
  }

  // The manager reads the camera's image controls anew, as at a connection.
  void ReadCameraControls() {
    manager->updateCameraFunction();
    Drain();
  }
  // The camera's field of view: a full circle or a plain camera's.
  void SetThreeSixty(bool threeSixty) {
    manager->applyCameraFormat({3840, 1920, static_cast<std::uint16_t>(threeSixty ? 360 : 120), 120, false},
                               std::nullopt);
    Drain();
  }
  int DisplayMode() const { return DisplayId::current(*manager); }
  // The test's own change of the manager's mode: not one the boards set (modesSet).
  void SetDisplayMode(int id) {
    Drain();
    ownWrite_ = true;
    DisplayId::choose(*manager, id);
    Drain();
    ownWrite_ = false;
  }

  ControlBoardServices Services() {
    return {Config(), *languages, Log(), defaults, scheduler, viewModel, metal, *manager};
  }

  // Runs every queue (observers, camera commands over USB) until idle and records what reached
  // the camera.
  void Drain() {
    RunAll();
    for (const RecordedUsbRequest& request : cameraControl->Requests()) {
      constexpr std::uint8_t kSetCur = 0x01;
      if (request.setup.IsDeviceToHost() || request.setup.bRequest != kSetCur || request.setup.wIndex != 0x0200 ||
          request.result < 0 || request.data.size() < 2) {
        continue;
      }
      const auto selector = static_cast<std::uint8_t>(request.setup.wValue >> 8);
      const auto raw = static_cast<std::int16_t>(request.data[0] | (request.data[1] << 8));
      const SimulatedCamera::PuControl range = cameraControl->PuControlOf(selector);
      const auto fraction = static_cast<float>(raw - range.min) / static_cast<float>(range.max - range.min);
      if (selector == kBrightness) commands.push_back({UVCMode::brightness, fraction, scheduler.clock().Now()});
      if (selector == kGamma) commands.push_back({UVCMode::gamma, fraction, scheduler.clock().Now()});
      if (selector == kFlicker) commands.push_back({UVCMode::flicker, static_cast<float>(raw), scheduler.clock().Now()});
    }
    cameraControl->ClearRequests();
  }
  // Runs what is due now, then what falls due within `step`.
  void Settle(std::chrono::microseconds step = std::chrono::microseconds{0}) {
    Drain();
    scheduler.advance(step);
    Drain();
  }

  void Connect() {
    manager->connectMode->setValue(ConnectMode::connected);
    Settle();
  }

  static void SaveScreenshot(QWidget* widget, const QString& name) {
    QDir().mkpath(CORVALLE_SCREENSHOT_DIR);
    EXPECT_TRUE(widget->grab().save(QStringLiteral(CORVALLE_SCREENSHOT_DIR "/") + name + ".png")) << name.toStdString();
  }

  ControlBoardViewModel viewModel;
  MetalManager metal;
  std::vector<Command> commands;  // what reached the camera, in order
  std::vector<int> modesSet;      // every mode the boards set, as ids

 private:
  bool ownWrite_ = false;
};
