// Qt's native-interface header declares X11's global `Display`, which the camera's display-mode
// enum of the same name meets in this file; nothing here uses the native interface.
#define QGUIAPPLICATION_PLATFORM_H
#include <QApplication>
#include <QMenuBar>
#include <QWidget>

#include <unistd.h>

#include <sys/resource.h>
#include <sys/utsname.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "APIService/TarrowinAPIManager.h"
#include "AppDelegate.h"
#include "Binding/CameraManagerWindowModes.h"
#include "Binding/LaunchRelayState.h"
#include "Binding/LaunchWindow.h"
#include "Binding/MainWindowAssembly.h"
#include "Controller/LaunchViewController.h"
#include "Controller/Main/CustomWindow.h"
#include "Controller/Main/MainScreen.h"
#include "MainMenu.h"
#include "Manager/AppEnvironment.h"
#include "Manager/AppServices.h"
#include "Manager/BackgroundQueue.h"
#include "Manager/CameraIdentity.h"
#include "Manager/CameraManager.h"
#include "Manager/ConfigManager.h"
#include "Manager/KetrelVisionService.h"
#include "Manager/LanguageManager.h"
#include "Manager/LogManager.h"
#include "Manager/MachManager.h"
#include "Manager/SetupSettings.h"
#include "Manager/StandardCameraControlLog.h"
#include "Manager/USBManager.h"
#include "Simulation/DisplayModeTour.h"
#include "Simulation/EffectsPass.h"
#include "Simulation/LaunchOptions.h"
#include "Simulation/SimulatedCameraRig.h"
#include "capture/V4l2CaptureBackend.h"
#include "desktop/QtDesktop.h"
#include "dispatch/QtMainQueue.h"
#include "dispatch/QueueScheduler.h"
#include "dispatch/SteadyClock.h"
#include "system/CpuTicks.h"
#include "usb/LibusbConnector.h"
#include "usb/SystemV4l2Io.h"
#include "usb/V4l2Connector.h"

namespace {

// How long the usage report sent at quit may hold the exit back.
constexpr std::chrono::milliseconds kQuitGrace{2000};

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

std::filesystem::path CacheRoot() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') return cache;
  if (const char* home = std::getenv("HOME"); home && *home == '/') return std::filesystem::path(home) / ".cache";
  return std::filesystem::temp_directory_path();
}

std::filesystem::path DefaultClip() {
  if (const char* sample = std::getenv("CORVALLE_SAMPLE_DIR"); sample && *sample) {
    return std::filesystem::path(sample) / "panorama.avi";
  }
  return std::filesystem::path(CORVALLE_SAMPLE_DIR) / "panorama.avi";
}

double CpuSecondsOfProcess() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Frame counts at one moment, for the rates printed at the end of an unattended run.
struct RateMark {
  std::chrono::steady_clock::time_point at;
  std::uint64_t captured = 0, processed = 0, composed = 0, relayed = 0, busy = 0;
  double cpuSeconds = 0;
};

// The offscreen platform's screen for a run without a display: large enough for the full window
// (its own default screen is 800 x 600). Written to a file of this process, read at start-up.
std::filesystem::path WriteOffscreenScreen() {
  const auto path = std::filesystem::temp_directory_path() / ("corvalle-screen-" + std::to_string(::getpid()) + ".json");
  std::ofstream(path) << R"({"screens": [{"name": "offscreen", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                      << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  return path;
}

std::string OsText() {
  utsname name{};
  if (uname(&name) != 0) return "Linux";
  return std::string(name.sysname) + " " + name.release;
}

}  // namespace

int main(int argc, char* argv[]) {
  const bool unattendedByDisplay = !HasDisplay();
  // Without a display the window is drawn offscreen, so the run can still photograph it.
  std::filesystem::path offscreenScreen;
  if (unattendedByDisplay && !std::getenv("QT_QPA_PLATFORM")) {
    offscreenScreen = WriteOffscreenScreen();
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + offscreenScreen.string()).c_str(), 1);
  }
  QApplication application(argc, argv);
  if (!offscreenScreen.empty()) {
    std::error_code ignored;
    std::filesystem::remove(offscreenScreen, ignored);
  }
  QApplication::setApplicationName("Corvalle");

  std::vector<std::string> arguments;
  for (const QString& argument : QApplication::arguments().mid(1)) arguments.push_back(argument.toStdString());
  std::string error;
  auto parsed = LaunchOptions::parse(arguments, error);
  if (!parsed) {
    std::fprintf(stderr, "corvalle: %s\n%s", error.c_str(), LaunchOptions::usage());
    return 2;
  }
  LaunchOptions options = *parsed;
  const bool unattended = options.unattended || unattendedByDisplay;

  // Settings check and loading.
  setupSettings();
  AppEnvironment& environment = AppEnvironment::shared();
  std::string ignoredSetting;
  options.applySettings(environment.userDefaults(), &ignoredSetting);
  LogManager& log = LogManager::shared();
  if (!ignoredSetting.empty()) log.warning(ignoredSetting);
  if (!options.webServiceAddress.empty()) {
    TarrowinAPIOptions api;
    api.baseAddress = options.webServiceAddress;
    TarrowinAPIManager::setSharedOptions(api);
  }
  ConfigManager& config = ConfigManager::shared();

  // Queues and timers of the camera road.
  auto mainQueue = std::make_shared<QtMainQueue>();
  QueueScheduler scheduler(*mainQueue);
  QueueScheduler doaScheduler(*mainQueue);
  auto usbBackground = std::make_shared<BackgroundQueue>("com.tarrow.app.usb");
  BackgroundQueue globalQueue("com.tarrow.app.global");

  // The camera: simulated, or the system's video and USB devices.
  std::unique_ptr<SimulatedCameraRig> rig;
  std::unique_ptr<V4l2CaptureBackend> systemCapture;
  std::shared_ptr<UsbConnector> cameraBus, arrayBus;
  CaptureBackend* capture = nullptr;
  if (options.simulatedCamera) {
    const auto clipPath = options.clip.empty() ? DefaultClip() : options.clip;
    auto clip = SampleClip::open(clipPath, error);
    if (!clip) {
      std::fprintf(stderr, "corvalle: %s\n", error.c_str());
      return 1;
    }
    rig = std::make_unique<SimulatedCameraRig>(std::move(*clip));
    cameraBus = rig->usbBus();
    arrayBus = std::make_shared<SimulatedUsbConnector>();  // no microphone array
    capture = &rig->capture();
    log.info("Simulated camera: " + clipPath.string());
  } else {
    systemCapture = std::make_unique<V4l2CaptureBackend>();
    cameraBus = std::make_shared<V4l2Connector>(std::make_shared<SystemV4l2Io>());
    arrayBus = std::make_shared<LibusbConnector>();
    capture = systemCapture.get();
  }
  auto controlLog = std::make_shared<StandardCameraControlLog>();
  USBManager::Dependencies usbDependencies;
  usbDependencies.connector = cameraBus;
  usbDependencies.mainQueue = mainQueue;
  usbDependencies.backgroundQueue = usbBackground;
  usbDependencies.log = controlLog;
  std::shared_ptr<USBManager> usb = USBManager::create(std::move(usbDependencies));
  ReSpeakerManager respeaker(ReSpeakerManager::Dependencies{arrayBus, controlLog});

  // The relay client (studio role) and the road from the camera to it.
  MachManager::Options relayOptions;
  relayOptions.socketPath = options.relaySocket;
  relayOptions.mainQueue = mainQueue.get();
  relayOptions.log = &environment.systemLog();
  MachManager relay(relayOptions);
  // The effects pass of the camera road (the window composes and pushes the output picture).
  EffectsPass effects;

  // Camera manager and vision service.
  ProcStatCpuTicks cpuTicks;
  CameraManager::Dependencies cameraDependencies;
  cameraDependencies.mainQueue = mainQueue.get();
  cameraDependencies.scheduler = &scheduler;
  cameraDependencies.doaScheduler = &doaScheduler;
  cameraDependencies.globalQueue = &globalQueue;
  cameraDependencies.capture = capture;
  cameraDependencies.makeVisionService = [mainQueue]() -> std::shared_ptr<IVisionService> {
    IKetrelServiceManage::Dependencies service;
    service.main_queue = mainQueue.get();
    service.console = [](const std::string& line) { LogManager::shared().debug(line); };
    return std::make_shared<KetrelVisionService>(std::move(service));
  };
  cameraDependencies.usb = usb;
  cameraDependencies.respeaker = &respeaker;
  cameraDependencies.config = &config;
  cameraDependencies.userDefaults = &environment.userDefaults();
  cameraDependencies.log = &log;
  cameraDependencies.cpuTicks = &cpuTicks;
  cameraDependencies.faceFolder = CacheRoot() / environment.app().executableName / "face";
  cameraDependencies.createEffectView = [&effects] { effects.createEffectView(); };
  std::shared_ptr<CameraManager> camera = CameraManager::create(std::move(cameraDependencies));
  CameraManager::setShared(camera);
  camera->effectFrames().addSubscriber(effects.effectSubscriber());
  // Requests to the web service carry the camera's identity.
  struct UsbIdentity final : CameraIdentity {
    explicit UsbIdentity(USBManager& manager) : usb(manager) {}
    std::string firmwareVersion() override { return usb.firmwareVersion(); }
    std::string vendorId() override { return usb.vendor_id(); }
    std::string productId() override { return usb.product_id(); }
    std::string getXuid() override { return usb.getXuid(); }
    USBManager& usb;
  } identity(*usb);
  CameraIdentity::bindShared(identity);

  // Delegate and menus.
  QtDesktop desktop;
  SteadyClock clock;
  AppServices services{environment.app(),      environment.system(),     environment.userDefaults(),
                       config,                  LanguageManager::shared(), log,
                       CameraIdentity::shared(), TarrowinAPIManager::shared(), desktop, clock};
  AppDelegate delegate(services);
  std::unique_ptr<QMenuBar> menuBar = makeMainMenu(delegate, desktop);
  QObject::connect(&application, &QCoreApplication::aboutToQuit, [&delegate] { delegate.applicationWillTerminate(); });

  // The top-level window (made first, so it goes after the content it holds): the launch screen,
  // then the main window in its place, under the menu bar.
  CustomWindow window;
  window.setWindowTitle("Corvalle");
  window.setMenuBar(menuBar.release());  // the window owns its menu bar from here on
  QtMainScreen screen;
  std::unique_ptr<MainWindowAssembly> mainWindow;  // made when the launch screen hands over
  std::function<void()> mainWindowShown;           // the unattended run arms its walk here
  CameraManagerWindowModes windowCamera(*camera, *usb, *mainQueue, [&mainWindow]() -> std::pair<int, int> {
    return mainWindow ? mainWindow->outputSize() : std::pair{1280, 720};
  });
  LaunchRelayState relayState(relay);
  const LanguageManager& languages = LanguageManager::shared();
  auto makeMainWindow = [&]() -> MainControllerSlot {
    // The main window over the camera manager, the vision service, the overlay and the relay.
    MainWindowAssembly::Parts parts{
        *camera, *usb, relay, delegate, clock, desktop, config, languages, log, environment.userDefaults(),
        *mainQueue, scheduler, environment.app().resourceDir, environment.app().shortVersion, OsText(),
        [] { QApplication::quit(); }, &window, windowCamera, screen};
    parts.updateServices = &services;
    parts.companyRecord = [&delegate] { return delegate.companyModel; };
    mainWindow = std::make_unique<MainWindowAssembly>(std::move(parts));
    if (mainWindowShown) mainQueue->Post(mainWindowShown);
    return {&mainWindow->window(), [&mainWindow] { return mainWindow->enterSimpleMode(); }};
  };
  LaunchWindow launchWindow(
      window, screen,
      LaunchViewController::Dependencies{
          config, environment.userDefaults(),
          nullptr,  // the settings are loaded already: the camera manager is made over them
          windowCamera, relayState, screen, scheduler, makeMainWindow,
          [&languages](std::string_view key) { return languages.localizedString(key); },
          [&languages](std::string_view name) { return languages.localizedImageName(name); },
          environment.app().shortVersion});

  std::uint64_t processed = 0;
  std::function<void()> firstPicture;  // the unattended run starts its walk here
  struct RunCounters {};
  camera->addRoiObserver(RunCounters{}, [&mainWindow, &processed, &firstPicture](const auto&, const auto& outlines) {
    ++processed;
    // The preview's outlines carry the people's regions (ids from 0); the panorama's own pair has -1.
    const bool someone = std::any_of(outlines.begin(), outlines.end(), [](const auto& pair) { return pair.roi_id() >= 0; });
    if (firstPicture && someone && mainWindow && mainWindow->framesOffered() > 0) std::exchange(firstPicture, nullptr)();
  });
  auto framesOffered = [&mainWindow] { return mainWindow ? mainWindow->framesOffered() : 0; };
  auto framesSent = [&mainWindow] { return mainWindow ? mainWindow->framesSent() : 0; };
  auto framesBusy = [&mainWindow] { return mainWindow ? mainWindow->framesBusy() : 0; };
  // The launch screen: the camera search and the launch timer, then the delegate's start.
  auto startUp = [&] {
    if (rig) rig->start();
    launchWindow.start();
    delegate.applicationDidFinishLaunching();
  };

  // Unattended: once the camera is connected, every display mode is shown and photographed.
  RateMark first, last;
  auto mark = [&] {
    return RateMark{std::chrono::steady_clock::now(), rig ? rig->framesDelivered() : 0, processed,
                    framesOffered(), framesSent(), framesBusy(), CpuSecondsOfProcess()};
  };
  const auto outputDir = options.outputDir.empty() ? std::filesystem::current_path() : options.outputDir;
  DisplayModeTour tour(
      scheduler, std::chrono::microseconds(static_cast<std::int64_t>(options.modeSeconds * 1e6)),
      DisplayModeTour::Steps{
          // As the window's mode menu does: the manager's own binding applies the mode.
          [&camera](Display mode) { camera->displayMode->setValue(mode); },
          [&window, &outputDir](Display, const std::string& name) {
            const auto file = outputDir / ("main-window-" + name + ".png");
            if (!window.grab().save(QString::fromStdString(file.string()))) {
              std::fprintf(stderr, "corvalle: cannot write %s\n", file.c_str());
            }
          },
          [&] {
            last = mark();
            // As the user would end it: closing the main window saves the settings and quits.
            window.close();
          }});
  if (unattended) {
    std::error_code made;
    std::filesystem::create_directories(outputDir, made);
    // The walk starts with the first output picture after the people have regions, or 5 s after
    // the camera connected and the main window came when nobody gets one (an empty room).
    bool tourStarted = false;
    auto startTour = [&] {
      if (std::exchange(tourStarted, true)) return;
      first = mark();
      tour.start();
    };
    Timer emptyRoom;
    firstPicture = startTour;
    auto armEmptyRoom = [&] {
      if (tourStarted || emptyRoom.isActive() || !mainWindow) return;
      if (camera->connectMode->value() != ConnectMode::connected) return;
      emptyRoom = scheduler.scheduleAfter(std::chrono::seconds(5), [&] {
        firstPicture = nullptr;
        startTour();
      });
    };
    mainWindowShown = armEmptyRoom;
    camera->connectMode->addValueChanged([&](ConnectMode) { armEmptyRoom(); });
    // Nobody is there to leave a tutorial: the main window follows the launch screen.
    Timer skipTutorial = scheduler.scheduleAfter(LaunchViewController::kLaunchDelay + std::chrono::seconds(1), [&] {
      if (auto* launch = launchWindow.launch(); launch && !mainWindow) launch->onClickSkip();
    });
    // A camera that never connects must not keep the run alive.
    const double limit = 30.0 + options.modeSeconds * static_cast<double>(DisplayModeTour::allModes().size());
    Timer watchdog = scheduler.scheduleAfter(std::chrono::microseconds(static_cast<std::int64_t>(limit * 1e6)), [] {
      std::fprintf(stderr, "corvalle: the unattended run did not finish in time\n");
      QApplication::exit(1);
    });
    startUp();
    const int status = application.exec();
    watchdog.cancel();
    if (rig) rig->stop();
    const double seconds = std::chrono::duration<double>(last.at - first.at).count();
    if (status == 0 && seconds > 0) {
      std::printf("frame rates over %.1f s: capture %.1f fps, vision service %.1f fps, relay %.1f fps; "
                  "process CPU %.2f cores (composed %.1f fps, %llu pictures found the relay busy)\n",
                  seconds, static_cast<double>(last.captured - first.captured) / seconds,
                  static_cast<double>(last.processed - first.processed) / seconds,
                  static_cast<double>(last.relayed - first.relayed) / seconds,
                  (last.cpuSeconds - first.cpuSeconds) / seconds,
                  static_cast<double>(last.composed - first.composed) / seconds,
                  static_cast<unsigned long long>(last.busy - first.busy));
      std::fflush(stdout);
    }
    mainWindow.reset();  // while every part it was made over still lives
    camera->disconnectCamera();
    CameraManager::setShared(nullptr);
    TarrowinAPIManager::releaseShared(kQuitGrace);
    return status;
  }

  startUp();
  application.exec();
  if (rig) rig->stop();
  mainWindow.reset();
  camera->disconnectCamera();
  CameraManager::setShared(nullptr);
  TarrowinAPIManager::releaseShared(kQuitGrace);
  return 0;
}
