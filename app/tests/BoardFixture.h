#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "Controller/ControlBoard/CameraCommandQueue.h"
#include "Controller/ControlBoard/ControlBoardCamera.h"
#include "Controller/ControlBoard/ControlBoardServices.h"
#include "Extensions/Observable.h"
#include "MetalManager.h"
#include "SettingsFixture.h"
#include "ViewModels/ControlBoardViewModel.h"
#include "defaults/MemoryUserDefaults.h"
#include "dispatch/ManualMainQueue.h"
#include "dispatch/ManualScheduler.h"

// The camera manager as the boards see it, over real observables on a manual main queue; it
// records every display mode set.
class FakeControlBoardCamera : public ControlBoardCamera {
 public:
  explicit FakeControlBoardCamera(MainQueue& queue)
      : connect(Observable<int>::create(queue, 0)),
        display(Observable<int>::create(queue, 10)),
        detectEvent(Observable<double>::create(queue, 0)) {
    for (Flag flag : {Flag::isAutoDetect, Flag::isAutoTracking, Flag::isFaceAutoDetect, Flag::isFaceAutoTracking,
                      Flag::drawNormalRect, Flag::drawTrackingRect, Flag::drawIgnoreRect}) {
      flags[flag] = Observable<bool>::create(queue, false);
    }
  }

  int connectMode() const override { return connect->value(); }
  void addConnectModeChanged(std::function<void(int)> closure) override { connect->addValueChanged(closure); }
  int displayMode() const override { return display->value(); }
  void setDisplayMode(int id) override {
    modesSet.push_back(id);
    display->setValue(id);
  }
  void addDisplayModeChanged(std::function<void(int)> closure) override { display->addValueChanged(closure); }
  bool flag(Flag which) const override { return flags.at(which)->value(); }
  void setFlag(Flag which, bool on) override { flags.at(which)->setValue(on); }
  void addFlagChanged(Flag which, std::function<void(bool)> closure) override {
    flags.at(which)->addValueChanged(closure);
  }
  void addDetectEventChanged(std::function<void(double)> closure) override { detectEvent->addValueChanged(closure); }
  bool is360Camera() const override { return threeSixty; }
  Control brightness() const override { return brightnessControl; }
  Control gamma() const override { return gammaControl; }
  Control nr() const override { return nrControl; }
  FlickerControl flicker() const override { return flickerControl; }
  void setNrValue(float fraction) override { nrControl.value = fraction; }

  std::shared_ptr<Observable<int>> connect;
  std::shared_ptr<Observable<int>> display;
  std::shared_ptr<Observable<double>> detectEvent;
  std::map<Flag, std::shared_ptr<Observable<bool>>> flags;
  bool threeSixty = true;
  Control brightnessControl{true, 2.0f, -2.0f, 0.5f};
  Control gammaControl{true, 500.0f, 100.0f, 0.0f};
  Control nrControl{true, 100.0f, 0.0f, 0.0f};
  FlickerControl flickerControl{true, 0};
  std::vector<int> modesSet;
};

// Records the camera commands with the virtual time they were queued at.
class RecordingCommandQueue : public CameraCommandQueue {
 public:
  struct Command {
    EffectCommand mode;
    float value;
    std::chrono::microseconds at;
    bool operator==(const Command&) const = default;
  };
  explicit RecordingCommandQueue(const Clock& clock) : clock_(clock) {}
  void enqueueUVCEvent(EffectCommand mode, float value) override { commands.push_back({mode, value, clock_.Now()}); }
  std::vector<Command> commands;

 private:
  const Clock& clock_;
};

// Settings, a fake camera, a recording command queue and a manual main queue and scheduler for
// both boards, with the offscreen QApplication of the test program.
class BoardFixture : public SettingsFixture {
 protected:
  static void SetUpTestSuite() {
    if (!QApplication::instance()) {
      static int argc = 1;
      static char name[] = "app_boards_test";
      static char* argv[] = {name, nullptr};
      new QApplication(argc, argv);  // lives to the end of the program
    }
  }

  BoardFixture() : camera(queue), commands(scheduler.clock()), viewModel(queue) {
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
  }

  ControlBoardServices Services() {
    return {Config(), *languages, Log(), defaults, scheduler, viewModel, metal, camera, commands};
  }

  // Runs what the observables posted, then what falls due within `step`.
  void Settle(std::chrono::microseconds step = std::chrono::microseconds{0}) {
    queue.Drain();
    scheduler.advance(step);
    queue.Drain();
  }

  void Connect() {
    camera.connect->setValue(ControlBoardCamera::kConnected);
    Settle();
  }

  static void SaveScreenshot(QWidget* widget, const QString& name) {
    QDir().mkpath(CORVALLE_SCREENSHOT_DIR);
    EXPECT_TRUE(widget->grab().save(QStringLiteral(CORVALLE_SCREENSHOT_DIR "/") + name + ".png")) << name.toStdString();
  }

  ManualMainQueue queue;
  ManualScheduler scheduler;
  FakeControlBoardCamera camera;
  RecordingCommandQueue commands;
  ControlBoardViewModel viewModel;
  MemoryUserDefaults defaults;
  MetalManager metal;
};
