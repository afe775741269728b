#pragma once

// The program's main window as main assembles it, with both real boards, on the camera manager
// connected to the simulated camera. Shared by the boards' binding tests and the tests of the
// window under a real window manager.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <limits>

#include "APIService/TarrowinAPIManager.h"
#include "AppDelegate.h"
#include "Binding/MainWindowAssembly.h"
#include "CameraFixture.h"
#include "Controller/ControlBoard/ControlBoardController.h"
#include "Controller/ControlBoard/CustomBalanceSlider.h"
#include "Controller/ControlBoard/CustomButton.h"
#include "Controller/ControlBoard/CustomSwitch.h"
#include "Controller/ControlBoard/SmallControlBoardController.h"
#include "Controller/Main/CustomWindow.h"
#include "Controller/Main/MainController.h"
#include "Controller/Main/UpdateView.h"
#include "Controller/Main/MainScreen.h"
#include "LayoutViewWidget.h"
#include "Manager/AppServices.h"
#include "Manager/FixedCameraIdentity.h"
#include "Manager/MachManager.h"
#include "MetalManager.h"
#include "RoutedHttpServer.h"
#include "ViewModels/ControlBoardViewModel.h"
#include "desktop/RecordingDesktop.h"

namespace assembled_window {

using namespace std::chrono_literals;

// The test program's application: the one already made (a test that picks its platform makes
// it first), else one on the platform the environment names.
inline QApplication& Application() {
  if (auto* made = qobject_cast<QApplication*>(QCoreApplication::instance())) return *made;
  static int argc = 1;
  static char name[] = "app_assembled_window_test";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);  // lives to the end of the program
  return *application;
}

class BoardBindingTest : public CameraFixture {
 protected:
  static void SetUpTestSuite() { Application(); }

  // The manager's switches the boards show and set.
  std::vector<std::shared_ptr<Observable<bool>>> ManagerFlags() const {
    return {manager->isAutoDetect,       manager->isAutoTracking, manager->isFaceAutoDetect,
            manager->isFaceAutoTracking, manager->drawNormalRect, manager->drawTrackingRect,
            manager->drawIgnoreRect};
  }
};

// The program's main window with both real boards, on the camera manager connected to the
// simulated camera, with the relay client pointed at a socket nobody serves.
class AssembledWindowTest : public BoardBindingTest {
 protected:
  // What the tests host the window in and give it.
  struct Hosting {
    // The program's own top-level window (the window's two shapes apply to it); otherwise a
    // plain host, as under the menu bar's window.
    bool topLevel = false;
    // An update notice asking the local web service.
    bool updates = false;
  };

  AssembledWindowTest() : AssembledWindowTest(Hosting{}) {}
  explicit AssembledWindowTest(Hosting hosting) {
    std::filesystem::copy_file(CORVALLE_SOURCE_DIR "/app/Resources/en.json", app.resourceDir / "en.json");
    // Every mode offered, three a row: the board as a configured installation shows it.
    ConfigManager& config = Config();
    config.displayModesPerRow = 3;
    config.focusMode = config.gridMode = config.presentationMode = config.speakerMode = true;
    config.singleSpeakerMode = config.topdownMode = config.panoramaMode = config.bodyFitMode = true;
    config.customPresetTitle = "Custom";
    for (const auto& [name, ev, lighting] : {std::tuple{"Standard", 0.0, 50}, std::tuple{"Custom", -0.5, 30}}) {
      auto preset = std::make_shared<PresetModel>();
      preset->name = preset->displayName = name;
      preset->ev = ev;
      preset->lighting = lighting;
      preset->gamma = 300;
      preset->nr = 40;
      config.presets.push_back(preset);
    }
    defaults.SetString("CurrentPreset", "Custom");  // the preset that shows the camera's controls
    MachManager::Options relayOptions;
    relayOptions.socketPath = (folder.path() / "relay.sock").string();
    relayOptions.mainQueue = main.get();
    relay = std::make_unique<MachManager>(relayOptions);
    api = std::make_unique<TarrowinAPIManager>(
        config, system, identity, Log(),
        TarrowinAPIOptions{hosting.updates ? webService.baseAddress() : "http://127.0.0.1:9/", 1000ms});
    services = std::make_unique<AppServices>(
        AppServices{app, system, defaults, config, *languages, Log(), identity, *api, desktop, scheduler.clock()});
    delegate = std::make_unique<AppDelegate>(*services);
    PlugCamera();
    Make();
    if (hosting.topLevel) top = std::make_unique<CustomWindow>();
    MainWindowAssembly::Parts parts{
        *manager, *usb, *relay, *delegate, scheduler.clock(), desktop, config, *languages, Log(), defaults, *main,
        scheduler, CORVALLE_APP_RESOURCE_DIR, "1.2.3", "Linux", {}, top.get(), screen, &viewModel, 0.0};
    if (hosting.updates) {
      parts.updateServices = services.get();
      parts.companyRecord = [this] { return company; };
    }
    assembly = std::make_unique<MainWindowAssembly>(std::move(parts));
    if (top) {
      top->setCentralWidget(&window());
      top->resize(1280, 800);
      top->show();
      return;
    }
    // Hosted as the program hosts it, under the menu bar's top-level window.
    outer = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(outer.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&window(), 1);
    outer->resize(1280, 800);
    outer->show();
  }
  ~AssembledWindowTest() override {
    if (top) top->takeCentralWidget();  // the assembly owns the window
    assembly.reset();  // the window leaves its host
    outer.reset();
    top.reset();
    RunAll();
  }

  QWidget& window() { return assembly->window(); }
  ControlBoardController* SideBoard() { return window().findChild<ControlBoardController*>("controlBoard"); }
  SmallControlBoardController* CompactBoard() {
    return window().findChild<SmallControlBoardController*>("smallControlBoard");
  }
  template <typename T = QWidget>
  T* WindowPart(const char* name) {
    return window().findChild<T*>(name);
  }
  // Runs the queues, the timers due within `time` and Qt's own events (layouts, paints).
  void Settle(std::chrono::milliseconds time = 200ms) {
    Advance(time);
    QApplication::processEvents();
    RunAll();
    QApplication::processEvents();
  }
  static CustomButton* ModeButton(const std::vector<CustomButton*>& buttons, int id) {
    for (CustomButton* button : buttons) {
      if (button->property("tag").toInt() == id) return button;
    }
    return nullptr;
  }
  static void SaveScreenshot(QWidget* widget, const QString& name) {
    QDir().mkpath(CORVALLE_SCREENSHOT_DIR);
    EXPECT_TRUE(widget->grab().save(QStringLiteral(CORVALLE_SCREENSHOT_DIR "/") + name + ".png")) << name.toStdString();
  }

  ControlBoardViewModel viewModel{*main};
  FixedCameraIdentity identity;
  RecordingDesktop desktop;
  RoutedHttpServer webService;
  std::optional<CompanyModel> company;
  std::unique_ptr<MachManager> relay;
  std::unique_ptr<TarrowinAPIManager> api;
  std::unique_ptr<AppServices> services;
  std::unique_ptr<AppDelegate> delegate;
  FixedMainScreen screen{QRect(0, 0, 1920, 1080)};
  std::unique_ptr<CustomWindow> top;  // goes after the window it holds
  std::unique_ptr<MainWindowAssembly> assembly;
  std::unique_ptr<QWidget> outer;
};
}  // namespace assembled_window
