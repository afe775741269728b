/*
 * Builds the program's objects, wires them together and takes them down again. Creation loads the
 * settings and opens the simulated camera's clip if one is asked for; the constructor then goes
 * from devices to managers to windows, each step using what the earlier ones made. Parts owns the
 * objects, and most callbacks reach them through a reference to it, so it must outlive the
 * windows. The main window is made only when the launch screen asks for it, and the menu's windows
 * on first use. Shutdown drops the windows before the camera and file source they use.
 */
#include "Binding/ProgramAssembly.h"

#include <QApplication>
#include <QMenuBar>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <utility>

#include "APIService/TarrowinAPIManager.h"
#include "AppDelegate.h"
#include "Binding/DelegateCameraMenu.h"
#include "Binding/LaunchWindow.h"
#include "Binding/MainWindowAssembly.h"
#include "Controller/AboutViewController.h"
#include "Controller/BackDoorController.h"
#include "Controller/ControlBoard/QtSavePanel.h"
#include "Controller/LaunchViewController.h"
#include "Controller/LogExporter.h"
#include "Controller/Main/CustomWindow.h"
#include "Controller/Main/MainScreen.h"
#include "Controller/MessagePresenter.h"
#include "Controller/PlayerController.h"
#include "Controller/SingleWindow.h"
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
#include "Manager/PlayerManager.h"
#include "Manager/SetupSettings.h"
#include "Manager/StandardCameraControlLog.h"
#include "Manager/USBManager.h"
#include "Simulation/EffectsPass.h"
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

// The user's caches: XDG_CACHE_HOME, else ~/.cache, else the temporary folder (TMPDIR when it
// names a folder, else /tmp: a missing TMPDIR must not stop the program).
std::filesystem::path CacheRoot() {
  // Only an absolute path counts: with XDG_CACHE_HOME set to "cache" the value is passed over and
  // HOME is tried next.
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') return cache;
  if (const char* home = std::getenv("HOME"); home && *home == '/') return std::filesystem::path(home) / ".cache";
  // The overload with an error code reports a missing folder here instead of throwing.
  std::error_code error;
  std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  return error ? std::filesystem::path("/tmp") : temporary;
}

// The folder named by the environment at run time wins over the one built into the program; an
// empty value counts as unset. With the variable at /data the clip is /data/panorama.avi.
std::filesystem::path DefaultClip() {
  if (const char* sample = std::getenv("CORVALLE_SAMPLE_DIR"); sample && *sample) {
    return std::filesystem::path(sample) / "panorama.avi";
  }
  return std::filesystem::path(CORVALLE_SAMPLE_DIR) / "panorama.avi";
}

// Requests to the web service carry the camera's identity.
class UsbIdentity final : public CameraIdentity {
 public:
  explicit UsbIdentity(USBManager& usb) : usb_(usb) {}
  // Each answer is asked of the USB manager at the call and nothing is kept here, so a request
  // carries what the manager reports at that moment.
  std::string firmwareVersion() override { return usb_.firmwareVersion(); }
  std::string vendorId() override { return usb_.vendor_id(); }
  std::string productId() override { return usb_.product_id(); }
  std::string getXuid() override { return usb_.getXuid(); }

 private:
  USBManager& usb_;
};

}  // namespace

// Everything the program owns, in an order that matters: members are made from the top down and
// destroyed from the bottom up. What another member points or refers to therefore stands above it,
// as the queues stand above their schedulers and the managers above the windows. Moving a member
// can leave a reference to something already destroyed.
struct ProgramAssembly::Parts {
  // The initialisers run in the order the members are declared, whatever order is written here.
  // Each scheduler takes a queue that must already exist, and sessionClock reads options and may
  // bind to steadyClock, so those two are declared before it.
  explicit Parts(Options o)
      : options(std::move(o)),
        environment(AppEnvironment::shared()),
        config(ConfigManager::shared()),
        log(LogManager::shared()),
        languages(LanguageManager::shared()),
        mainQueue(std::make_shared<QtMainQueue>()),
        scheduler(*mainQueue),
        doaQueue("com.tarrow.app.checkDoaTimer"),
        doaScheduler(doaQueue),
        displayLinkQueue("com.tarrow.app.displayLink"),
        displayScheduler(displayLinkQueue),
        pushImageQueue("com.tarrow.app.pushImageTimer"),
        pushScheduler(pushImageQueue),
        usbBackground(std::make_shared<BackgroundQueue>("com.tarrow.app.usb")),
        globalQueue("com.tarrow.app.global"),
        sessionClock(options.sessionClock ? *options.sessionClock : steadyClock) {}

  Options options;
  AppEnvironment& environment;
  ConfigManager& config;
  LogManager& log;
  const LanguageManager& languages;

  // Queues and timers: the main queue and its timers, the direction-of-arrival poll's own
  // serial queue, the file source's frame pulls and image pushes, USB transfers, the first search.
  std::shared_ptr<QtMainQueue> mainQueue;
  QueueScheduler scheduler;
  BackgroundQueue doaQueue;
  QueueScheduler doaScheduler;
  BackgroundQueue displayLinkQueue;
  QueueScheduler displayScheduler;
  BackgroundQueue pushImageQueue;
  QueueScheduler pushScheduler;
  std::shared_ptr<BackgroundQueue> usbBackground;
  BackgroundQueue globalQueue;
  SteadyClock steadyClock;
  // Refers to the caller's clock when the options give one, else to steadyClock above. A clock
  // from the caller must outlive this object.
  const Clock& sessionClock;

  // The camera: simulated, or the system's video and USB devices.
  std::unique_ptr<SimulatedCameraRig> rig;
  // Stays null when the program runs on the simulated camera, as rig stays null when it runs on
  // the system's devices.
  std::unique_ptr<V4l2CaptureBackend> systemCapture;
  std::shared_ptr<UsbConnector> cameraBus, arrayBus;
  // Not owned: points into rig or systemCapture, whichever the constructor chose.
  CaptureBackend* capture = nullptr;
  std::shared_ptr<USBManager> usb;
  std::unique_ptr<ReSpeakerManager> respeaker;
  std::unique_ptr<UsbIdentity> identity;

  std::unique_ptr<MachManager> relay;
  EffectsPass effects;
  ProcStatCpuTicks cpuTicks;
  QtDesktop desktop;
  std::unique_ptr<AppServices> services;
  std::unique_ptr<AppDelegate> delegate;
  std::unique_ptr<DelegateCameraMenu> cameraMenu;
  std::shared_ptr<PlayerManager> player;
  std::shared_ptr<CameraManager> camera;

  // The top-level window (made before the content it holds, so it goes after it).
  CustomWindow window;
  QtMainScreen screen;
  std::unique_ptr<MainWindowAssembly> mainWindow;
  std::unique_ptr<LaunchWindow> launchWindow;
  // Looked at when the main window is made, so a handler must be set before then to be posted.
  std::function<void()> mainWindowShown;

  // The menu's windows and what they need.
  QtSavePanel savePanel;
  QtMessagePresenter messages;
  std::unique_ptr<LogExporter> logExporter;
  std::unique_ptr<SingleWindow> about, backDoor, playerWindow;
  // Set by the first shutdown, so that the destructor's call after an explicit one does nothing.
  bool shutDown = false;
};

// Does the steps that must precede the constructor, or that can fail. The clip is opened before
// Parts exists, so a failure returns null with nothing built that would need a shutdown.
std::unique_ptr<ProgramAssembly> ProgramAssembly::create(Options options, std::string& error) {
  // The settings first: the simulated camera's switch, the web service's address and everything
  // below read them.
  setupSettings();
  std::string ignoredSetting;
  options.launch.applySettings(AppEnvironment::shared().userDefaults(), &ignoredSetting);
  LogManager& log = LogManager::shared();
  if (!ignoredSetting.empty()) log.warning(ignoredSetting);
  // Set ahead of the constructor, which passes TarrowinAPIManager::shared() to the services. An
  // empty address leaves the shared options untouched.
  if (!options.launch.webServiceAddress.empty()) {
    TarrowinAPIOptions api;
    api.baseAddress = options.launch.webServiceAddress;
    TarrowinAPIManager::setSharedOptions(api);
  }
  std::unique_ptr<SimulatedCameraRig> rig;
  if (options.launch.simulatedCamera) {
    // Read while options still holds its values; they move into Parts further down.
    const auto clipPath = options.launch.clip.empty() ? DefaultClip() : options.launch.clip;
    auto clip = SampleClip::open(clipPath, error);
    if (!clip) return nullptr;
    rig = std::make_unique<SimulatedCameraRig>(std::move(*clip));
    log.info("Simulated camera: " + clipPath.string());
  }
  auto parts = std::make_unique<Parts>(std::move(options));
  parts->rig = std::move(rig);
  // The constructor is private, out of reach of std::make_unique, hence the plain new.
  return std::unique_ptr<ProgramAssembly>(new ProgramAssembly(std::move(parts)));
}

// Wires the parts in order of need: devices, USB, relay, delegate and menu, file source, camera
// manager, then windows. The lambdas that capture p refer to the Parts object on the heap, not to
// this constructor's local name, so they stay valid after it returns.
ProgramAssembly::ProgramAssembly(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {
  Parts& p = *parts_;
  AppEnvironment& environment = p.environment;
  const LaunchOptions& launch = p.options.launch;

  // The one place where the simulated and the real devices part ways: both branches fill
  // cameraBus, arrayBus and capture, and the rest of the constructor uses those three without
  // asking which it got.
  if (p.rig) {
    p.cameraBus = p.rig->usbBus();
    p.arrayBus = std::make_shared<SimulatedUsbConnector>();  // no microphone array
    p.capture = &p.rig->capture();
  } else {
    p.systemCapture = std::make_unique<V4l2CaptureBackend>();
    p.cameraBus = std::make_shared<V4l2Connector>(std::make_shared<SystemV4l2Io>());
    p.arrayBus = std::make_shared<LibusbConnector>();
    p.capture = p.systemCapture.get();
  }
  auto controlLog = std::make_shared<StandardCameraControlLog>();
  USBManager::Dependencies usbDependencies;
  usbDependencies.connector = p.cameraBus;
  usbDependencies.mainQueue = p.mainQueue;
  usbDependencies.backgroundQueue = p.usbBackground;
  usbDependencies.log = controlLog;
  p.usb = USBManager::create(std::move(usbDependencies));
  p.respeaker = std::make_unique<ReSpeakerManager>(ReSpeakerManager::Dependencies{p.arrayBus, controlLog});
  p.identity = std::make_unique<UsbIdentity>(*p.usb);
  // Must come before the services below, which take CameraIdentity::shared(). The identity reads
  // from the USB manager made just above.
  CameraIdentity::bindShared(*p.identity);

  // The relay client (studio role).
  MachManager::Options relayOptions;
  relayOptions.socketPath = launch.relaySocket;
  relayOptions.mainQueue = p.mainQueue.get();
  relayOptions.log = &environment.systemLog();
  p.relay = std::make_unique<MachManager>(relayOptions);

  // The delegate and the main menu, whose detection items the camera manager shows.
  p.services = std::make_unique<AppServices>(AppServices{
      environment.app(), environment.system(), environment.userDefaults(), p.config, p.languages, p.log,
      CameraIdentity::shared(), TarrowinAPIManager::shared(), p.desktop, p.sessionClock});
  p.delegate = std::make_unique<AppDelegate>(*p.services);
  // Held here until the window takes it over further down; the menu is built on the delegate, so
  // the delegate comes first.
  std::unique_ptr<QMenuBar> menuBar = makeMainMenu(*p.delegate, p.desktop);
  p.cameraMenu = std::make_unique<DelegateCameraMenu>(*p.delegate);
  AppDelegate* delegate = p.delegate.get();
  // The window is the connection's context, so the connection ends with the window. The window is
  // declared after the delegate in Parts and is destroyed before it, so the raw pointer is not
  // used after the delegate is gone.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, &p.window, [delegate] { delegate->applicationWillTerminate(); });

  // The file source, whose frames take the camera's road.
  PlayerManager::Dependencies playerDependencies;
  playerDependencies.mainQueue = p.mainQueue.get();
  playerDependencies.displayScheduler = &p.displayScheduler;
  playerDependencies.pushScheduler = &p.pushScheduler;
  playerDependencies.log = &p.log;
  p.player = PlayerManager::create(playerDependencies);
  // Parts keeps its own shared pointer besides this one; shutdown clears the shared slot.
  PlayerManager::setShared(p.player);

  // Camera manager and vision service.
  CameraManager::Dependencies cameraDependencies;
  cameraDependencies.mainQueue = p.mainQueue.get();
  cameraDependencies.scheduler = &p.scheduler;
  cameraDependencies.doaScheduler = &p.doaScheduler;
  cameraDependencies.globalQueue = &p.globalQueue;
  cameraDependencies.capture = p.capture;
  // The lambda holds its own share of the main queue because the service is given only a raw
  // pointer to it. Each call makes a new service.
  cameraDependencies.makeVisionService = [queue = p.mainQueue]() -> std::shared_ptr<IVisionService> {
    IKetrelServiceManage::Dependencies service;
    service.main_queue = queue.get();
    service.console = [](const std::string& line) { LogManager::shared().debug(line); };
    return std::make_shared<KetrelVisionService>(std::move(service));
  };
  cameraDependencies.usb = p.usb;
  cameraDependencies.respeaker = p.respeaker.get();
  cameraDependencies.config = &p.config;
  cameraDependencies.userDefaults = &environment.userDefaults();
  cameraDependencies.log = &p.log;
  cameraDependencies.cpuTicks = &p.cpuTicks;
  cameraDependencies.menu = p.cameraMenu.get();
  // With a cache root of /home/u/.cache and an executable named "app", this is
  // /home/u/.cache/app/face.
  cameraDependencies.faceFolder = CacheRoot() / environment.app().executableName / "face";
  // Captures a plain pointer to the effects pass, which Parts declares above the camera manager
  // and so destroys after it.
  cameraDependencies.createEffectView = [effects = &p.effects] { effects->createEffectView(); };
  cameraDependencies.player = p.player.get();
  p.camera = CameraManager::create(std::move(cameraDependencies));
  CameraManager::setShared(p.camera);
  // Joins the two ends of the effects path: frames the camera manager publishes here go to the
  // effects pass.
  p.camera->effectFrames().addSubscriber(p.effects.effectSubscriber());
  // The items show the switches from the start; the manager keeps them so from then on.
  p.cameraMenu->setAutoDetectOn(p.camera->isAutoDetect->value());
  // Detecting once is offered only while automatic tracking is off: tracking true gives enabled
  // false, and the reverse.
  p.cameraMenu->setDetectOnceEnabled(!p.camera->isFaceAutoTracking->value());
  p.cameraMenu->setAutoTrackOn(p.camera->isFaceAutoTracking->value());

  // The top-level window: the launch screen, then the main window in its place, under the menu bar.
  p.window.setWindowTitle("Corvalle");
  p.window.setMenuBar(menuBar.release());  // the window owns its menu bar from here on
  // An empty std::function would throw when called, so the missing option is replaced here, once,
  // before it is copied into the main window's parts.
  std::function<void()> terminate = p.options.terminate ? p.options.terminate : [] { QApplication::quit(); };
  // Run by the launch screen when it hands over, not here. It fills p.mainWindow, which is null
  // until then, and returns the window together with the call that enters its simple mode.
  auto makeMainWindow = [&p, terminate]() -> MainControllerSlot {
    MainWindowAssembly::Parts parts{*p.camera,
                                    *p.usb,
                                    *p.relay,
                                    *p.delegate,
                                    p.sessionClock,
                                    p.desktop,
                                    p.config,
                                    p.languages,
                                    p.log,
                                    p.environment.userDefaults(),
                                    *p.mainQueue,
                                    p.scheduler,
                                    p.environment.app().resourceDir,
                                    p.environment.app().shortVersion,
                                    p.environment.system().OsVersionText(),
                                    terminate,
                                    &p.window,
                                    p.screen};
    parts.updateServices = p.services.get();
    // Reads the delegate's record at each call, so a record that changes after the window is made
    // is still seen.
    parts.companyRecord = [delegate = p.delegate.get()] { return delegate->companyModel; };
    p.mainWindow = std::make_unique<MainWindowAssembly>(std::move(parts));
    // Posted rather than called, so that the launch screen gets its slot back before the handler
    // runs.
    if (p.mainWindowShown) p.mainQueue->Post(p.mainWindowShown);
    // Both halves of the slot lead into p.mainWindow and hold no share in it: they are good only
    // until shutdown resets it.
    return {&p.mainWindow->window(), [&p] { return p.mainWindow->enterSimpleMode(); }};
  };
  const LanguageManager& languages = p.languages;
  p.launchWindow = std::make_unique<LaunchWindow>(
      p.window, p.screen,
      LaunchViewController::Dependencies{
          p.config, environment.userDefaults(),
          nullptr,  // the settings are loaded already: the camera manager is made over them
          *p.camera, *p.relay, p.screen, p.scheduler, makeMainWindow,
          [&languages](std::string_view key) { return languages.localizedString(key); },
          [&languages](std::string_view name) { return languages.localizedImageName(name); },
          environment.app().shortVersion});

  // The menu's windows: About; the engineering panel with its log export and its player button;
  // the file player window. Each is made on first use and kept.
  p.logExporter = std::make_unique<LogExporter>(LogExporter::Dependencies{
      p.savePanel, [&log = p.log] { return log.zipLogFiles(); }, p.messages, std::cout});
  // The factory runs at the first show, not here, so what it reads from p is read then. Qt::Window
  // makes the widget a window of its own, and viewDidLoad has to be called by hand before it is
  // handed over.
  p.about = std::make_unique<SingleWindow>([&p]() -> std::unique_ptr<QWidget> {
    auto about = std::make_unique<AboutViewController>(AboutViewController::Dependencies{
        [&languages = p.languages](std::string_view key) { return languages.localizedString(key); },
        p.environment.app().shortVersion, p.config.isStaging, p.desktop, p.screen,
        [&log = p.log](std::string_view line) { log.info(std::string(line)); }});
    about->setWindowFlag(Qt::Window);
    about->viewDidLoad();
    return about;
  });
  p.playerWindow = std::make_unique<SingleWindow>([&p]() -> std::unique_ptr<QWidget> {
    auto player = std::make_unique<PlayerController>(*p.player, p.scheduler);
    player->setWindowFlag(Qt::Window);
    return player;
  });
  p.backDoor = std::make_unique<SingleWindow>([&p]() -> std::unique_ptr<QWidget> {
    // The panel refers to the camera, USB and player managers directly, while its two callbacks go
    // through p when pressed: one shows the file player window, the other exports the logs.
    auto panel = std::make_unique<BackDoorController>(BackDoorController::Dependencies{
        *p.camera, *p.usb, *p.player, p.environment.system(), p.environment.app().shortVersion,
        [&p] { p.playerWindow->show(); }, [&p] { p.logExporter->exportLogs(); }, std::cout});
    panel->setWindowFlag(Qt::Window);
    panel->viewDidLoad();
    return panel;
  });
  // The delegate reaches the windows only through these two hooks, which shutdown clears before it
  // destroys the windows behind them.
  p.delegate->showAboutWindow = [&p] { p.about->show(); };
  p.delegate->showBackDoorWindow = [&p] { p.backDoor->show(); };
}

ProgramAssembly::~ProgramAssembly() { shutdown(); }

void ProgramAssembly::start() {
  Parts& p = *parts_;
  // The simulated camera plays before the launch screen starts to look for a camera.
  if (p.rig) p.rig->start();
  p.launchWindow->start();
  p.delegate->applicationDidFinishLaunching();
}

// Takes the program down from the windows inwards while Parts still holds everything. Parts itself
// stays until the destructor, so accessors such as camera() still answer afterwards, while those
// for the main window and the menu's windows return null.
void ProgramAssembly::shutdown() {
  Parts& p = *parts_;
  // std::exchange sets the flag and hands back its old value: false on the first call, which goes
  // on, and true on the next, which returns here.
  if (std::exchange(p.shutDown, true)) return;
  if (p.rig) p.rig->stop();
  // The web service's answers are handled by the windows that asked: they come (or run out of
  // time) while those windows still live.
  TarrowinAPIManager::releaseShared(kQuitGrace);
  // Cleared before the windows go, since each hook calls show() through a pointer that is about to
  // be null.
  p.delegate->showAboutWindow = nullptr;
  p.delegate->showBackDoorWindow = nullptr;
  // The engineering panel goes before the player window, because its button shows that window.
  p.backDoor.reset();
  p.playerWindow.reset();
  p.about.reset();
  p.mainWindow.reset();  // while every part it was made over still lives
  // A file frame in flight holds the camera manager: none may outlive the parts it was made over.
  p.player->setOutputBuffer(nullptr);
  // Flushed only after the output is cleared, so that frames handled from here on have no buffer
  // to go to.
  p.displayLinkQueue.Flush();
  p.pushImageQueue.Flush();
  p.camera->disconnectCamera();
  // The shared slots are cleared last, once the windows are gone and the camera is disconnected;
  // the objects stay in Parts.
  CameraManager::setShared(nullptr);
  PlayerManager::setShared(nullptr);
}

CustomWindow& ProgramAssembly::window() { return parts_->window; }
LaunchWindow& ProgramAssembly::launch() { return *parts_->launchWindow; }
AppDelegate& ProgramAssembly::delegate() { return *parts_->delegate; }
CameraManager& ProgramAssembly::camera() { return *parts_->camera; }
ConfigManager& ProgramAssembly::config() { return parts_->config; }
PlayerManager& ProgramAssembly::player() { return *parts_->player; }
MainQueue& ProgramAssembly::mainQueue() { return *parts_->mainQueue; }
Scheduler& ProgramAssembly::scheduler() { return parts_->scheduler; }
SimulatedCameraRig* ProgramAssembly::rig() { return parts_->rig.get(); }
// Null again after shutdown, so a caller must check at each use and not keep the pointer.
MainWindowAssembly* ProgramAssembly::mainWindow() { return parts_->mainWindow.get(); }
void ProgramAssembly::onMainWindowShown(std::function<void()> handler) { parts_->mainWindowShown = std::move(handler); }
// The first check covers the time after shutdown, when the holder itself is gone.
QWidget* ProgramAssembly::aboutWindow() { return parts_->about ? parts_->about->window() : nullptr; }
QWidget* ProgramAssembly::backDoorWindow() { return parts_->backDoor ? parts_->backDoor->window() : nullptr; }
QWidget* ProgramAssembly::playerWindow() { return parts_->playerWindow ? parts_->playerWindow->window() : nullptr; }
