// corvalle-updater: updates the audio device's and then the camera's firmware.
#include <QApplication>
#include <QDir>
#include <QProcess>

#include <iostream>
#include <thread>

#include "APIService/FirmwarePackage.h"
#include "APIService/HttpClient.h"
#include "Controller/MainController.h"
#include "Controller/MainWindow.h"
#include "Manager/BackgroundQueue.h"
#include "Manager/CameraFinder.h"
#include "Manager/ConfigManager.h"
#include "Manager/LogManager.h"
#include "Manager/StandardCameraControlLog.h"
#include "Manager/UpdateManager.h"
#include "appinfo/AppInfo.h"
#include "capture/CaptureDiscovery.h"
#include "capture/V4l2StreamIo.h"
#include "dispatch/QtMainQueue.h"
#include "dispatch/QueueScheduler.h"
#include "paths/XdgPathResolver.h"
#include "system/LinuxSystemInfo.h"
#include "usb/LibusbConnector.h"
#include "volumes/ProcessRunner.h"
#include "volumes/SystemVolumes.h"

namespace {

// The application beside the updater, else the one on PATH; started detached, without a shell.
bool openApplication() {
  // The PATH start is also tried when the neighbouring file exists but cannot be launched, so
  // false means that both attempts failed.
  const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath("corvalle");
  if (QFileInfo(beside).isExecutable() && QProcess::startDetached(beside, {})) return true;
  return QProcess::startDetached("corvalle", {});
}

// std::endl flushes each line, so a reader at the other end of a pipe sees progress as it happens
// and not when a buffer fills.
void print(const std::string& line) { std::cout << line << std::endl; }

}  // namespace

int main(int argc, char** argv) {
  // Qt needs the application object before widgets and event work, so it is built first and, as
  // the first local, destroyed last.
  QApplication application(argc, argv);
  auto mainQueue = std::make_shared<QtMainQueue>();
  auto background = std::make_shared<BackgroundQueue>("corvalle-updater.background");
  QueueScheduler scheduler(*mainQueue);
  LogManager& log = LogManager::shared();

  AppInfo bundle;
  bundle.bundleName = "Corvalle Updater";
  bundle.executableName = "corvalle-updater";
  bundle.shortVersion = CORVALLE_VERSION;
  bundle.resourceDir = AppInfo::LocateResourceDir("CORVALLE_UPDATER_RESOURCE_DIR", "corvalle-updater",
                                                  CORVALLE_UPDATER_SOURCE_RESOURCES);
  XdgPathResolver paths;
  ConfigManager config(bundle, paths, log);
  config.loadUpdaterConfig();
  config.loadCustomConfig();
  config.loadTarrowSetting();

  USBManager::Dependencies usbDeps;
  usbDeps.connector = std::make_shared<LibusbConnector>(LibusbConnector::Options{true, 0});
  usbDeps.mainQueue = mainQueue;
  usbDeps.backgroundQueue = background;
  usbDeps.log = std::make_shared<StandardCameraControlLog>();
  // Blocks the calling thread for the whole span; the tests put a no-op or a virtual clock here
  // instead.
  usbDeps.sleep = [](std::chrono::milliseconds span) { std::this_thread::sleep_for(span); };
  usbDeps.printTransferResults = true;
  std::shared_ptr<USBManager> usb = USBManager::create(usbDeps);

  std::shared_ptr<V4l2StreamIo> v4l2 = MakeLinuxV4l2StreamIo();
  // The closure shares ownership of v4l2 and lists the devices anew on each call, so a camera
  // plugged in later can be found.
  CameraFinder finder(config, *usb, log, [v4l2] { return DiscoverCaptureDevices(*v4l2); });
  HttpClient http(mainQueue, scheduler);
  LinuxSystemInfo system;
  // The package step gets plain pointers to http, usb, config and log, so these must outlive it;
  // declaring them earlier sees to that.
  FirmwarePackage package({&http, usb.get(), &config, &log, system.OsVersionText(), CORVALLE_UPDATER_ADMIN_ENDPOINT,
                           CORVALLE_UPDATER_STORAGE_ENDPOINT, FirmwarePackage::defaultCacheDir(), print});

  SpawnProcessRunner runner;
  UpdateManager::Dependencies handOff;
  handOff.volumes = std::make_shared<SystemVolumes>(runner);
  // The id is asked for when the hand-off needs it, since no camera has been opened at this point.
  handOff.chipId = [usb] { return usb->chipId(); };
  handOff.appUpdateFile = bundle.Resource("qvo_app_update", "").string();
  handOff.mainQueue = mainQueue;
  handOff.background = background;
  handOff.scheduler = &scheduler;
  handOff.log = &log;
  handOff.print = print;
  auto updateManager = UpdateManager::create(handOff);

  MainWindow window(openApplication, [] { QCoreApplication::quit(); });
  MainController::Dependencies flow{mainQueue, background, &scheduler, &log, print, &config, usb, &finder, &package,
                                    updateManager,
                                    [](int vid, int pid, const std::string& path) {
                                      return std::make_unique<OstrelUpdater>(vid, pid, path);
                                    },
                                    &window};
  auto controller = MainController::create(flow);
  // The window outlives the controller, so its action holds a weak reference; a shared one would
  // keep the controller alive past the reset below.
  window.connectController->tryAgainAction = [weak = std::weak_ptr<MainController>(controller)] {
    if (auto self = weak.lock()) self->restartCameraSearch();
  };
  // Must be set before show(), or the first appearance would not start the flow.
  window.onAppear = [&controller] { controller->viewWillAppear(); };
  window.show();
  const int status = application.exec();
  // main gives up its controller first, while the window, finder, package and scheduler it points
  // to still exist; the USB connection is closed after that and not under a running flow.
  controller.reset();
  usb->closeUSB();
  return status;
}
