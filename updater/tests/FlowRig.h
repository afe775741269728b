/*
 * Runs the complete update flow in a test, with simulated devices, temporary volumes and local
 * servers in place of the real ones. The controller posts work to two manual queues and timers to
 * a manual scheduler; RunUntil keeps working these off and moves virtual time on only when nothing
 * is due and no network answer is awaited. What the flow shows ends up in RecordingScreens, which
 * tests query by its last entry. The public switches are read when a request or the audio step
 * comes, so tests set them before running the flow.
 */
#pragma once

#include <QCoreApplication>

#include <optional>

#include "APIService/FirmwarePackage.h"
#include "AudioVolumeHooks.h"
#include "Controller/MainController.h"
#include "LocalHttpServer.h"
#include "UpdaterTestSupport.h"
#include "dispatch/ManualMainQueue.h"
#include "dispatch/ManualScheduler.h"
#include "hid/ManualRunLoop.h"
#include "hid/SimulatedAudioDevice.h"
#include "paths/FixedPathResolver.h"
#include "usb/SimulatedCamera.h"
#include "usb/SimulatedUsbConnector.h"
#include "volumes/TemporaryVolumes.h"

// Screens that record what the flow shows.
struct RecordingScreens : UpdaterScreens {
  void showPrivacyView() override { shown("privacy"); }
  void showConnectView() override { shown("connect"); }
  void showConnectError(const std::string& m) override { shown("connect error: " + m); }
  void showProgressView(int type) override { shown("progress " + std::to_string(type)); }
  void showCompleteView(const std::string& name) override { shown("complete: " + name); }
  // Only the last name is recorded, so the list must not be empty. The closure is kept for the
  // test to call in place of a button press.
  void showLatestVersion(const std::vector<std::string>& names, std::function<void()> a) override {
    shown("latest: " + names.back());
    action = std::move(a);
  }
  void showInstallError(const std::string& name, std::function<void()> a) override {
    shown("install error: " + name);
    action = std::move(a);
  }
  void showCheckFailed(std::function<void()> a) override {
    shown("check failed");
    action = std::move(a);
  }
  void setUvcProgress(int v) override { uvc.push_back(v); }
  void setUacProgress(int v) override { uac.push_back(v); }
  void terminate() override { ++terminated; }
  void shown(const std::string& screen) { history.push_back(screen); }
  // Empty before the first screen is shown, so it can be polled from the start of a run.
  std::string last() const { return history.empty() ? "" : history.back(); }

  std::vector<std::string> history;
  std::vector<int> uvc, uac;
  // Holds the closure of the latest screen that offered one; screens without a button leave the
  // earlier closure in place.
  std::function<void()> action;
  int terminated = 0;
};

// The whole updater on the simulated camera, the real audio framework on its simulated device,
// temporary volumes and local servers (plain HTTP for the version check, HTTPS for the package),
// all timed in virtual time.
struct QtApplicationFirst {
  // A base class is constructed before the members of the derived one, so the application object
  // exists before FlowRig's servers and HTTP client, which need it. The arguments are static
  // because Qt goes on referring to them.
  QtApplicationFirst() {
    static int argc = 1;
    static char name[] = "updater_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
};

struct FlowRig : QtApplicationFirst {
  // `audioFolder` has update.swu as a directory where the flow may look for a file, and `broken`
  // serves a web page with status 200 in place of an archive.
  enum class Package { cameraOnly, withAudio, audioFolder, broken };

  // The members, servers included, already exist when the body runs; it then builds usb, finder,
  // package, updateManager and controller in that order, since each later one takes earlier ones.
  explicit FlowRig(Package kind = Package::cameraOnly, UpdaterScreens* screensOverride = nullptr) {
    config.cameraVendorIds = {"0x1d6b"};
    config.cameraProductIds = {"0x0102"};
    // 7531 and 258 are the decimal forms of 0x1d6b and 0x0102 listed above, so this device is
    // accepted as a listed pair.
    devices = {CaptureDevice{"Pano Cam", "UVC Camera VendorID_7531 ProductID_258", "/dev/video0", "", {}}};
    camera->SetFirmwareText("1.0.0");
    // Yields the chip id C0FFEE, the same text as in the marker file of the camera volume below;
    // if the two differed, the copy would find no volume.
    camera->SetCommandReply("devmem 0x1e6e2150 64", "0xC0FFEE\n");
    camera->SetUpdateScript(FlowRig::Script({{0, 0}, {0, 0}, {2, 40}, {3, 80}, {5, 100}}));
    connector->AddDevice(0x1d6b, 0x0102, camera);

    std::vector<ZipEntry> entries{{"v2/fw_file/update.img", "CAMERA IMAGE"}};
    if (kind == Package::withAudio) entries.push_back({"v2/fw_file/update.swu", "AUDIO FIRMWARE"});
    // The trailing slash makes this a directory entry in the archive.
    if (kind == Package::audioFolder) entries.push_back({"v2/fw_file/update.swu/", ""});
    WriteZip(folder.path() / "pkg.zip", entries);
    packageBytes = kind == Package::broken ? "<html>oops</html>" : TempFolder::Read(folder.path() / "pkg.zip");
    appFile = folder.Write("bundle/qvo_app_update", "APP").string();
    cameraVolume = cameraVolumes->AddVolume("CAMERA", UpdateManager::kMarkerName, "C0FFEE\n");

    // A sleep in the USB code moves virtual time on by the same span and returns at once, so long
    // status loops cost no real time. The spans are kept for tests to check.
    USBManager::Dependencies usbDeps{connector, main, background, cameraLog,
                                     [this](std::chrono::milliseconds span) { usbSleeps.push_back(span); Advance(span); },
                                     true};
    usb = USBManager::create(usbDeps);
    finder = std::make_unique<CameraFinder>(config, *usb, log, [this] { return devices; });
    package = std::make_unique<FirmwarePackage>(FirmwarePackage::Dependencies{
        &http, usb.get(), &config, &log, "Linux 6.1.0", versionServer.base(false) + "/", "https://storage.invalid/",
        folder.path() / "cache", [this](const std::string& line) { printed.push_back(line); }});
    UpdateManager::Dependencies handOff{cameraVolumes, [this] { return usb->chipId(); }, appFile, main, background,
                                        &scheduler, &log, [](const std::string&) {}};
    updateManager = UpdateManager::create(handOff);
    MainController::Dependencies flow{main, background, &scheduler, &log,
                                      [this](const std::string& line) { printed.push_back(line); },
                                      &config, usb, finder.get(), package.get(), updateManager,
                                      [this](int vid, int pid, const std::string& path) { return MakeAudio(vid, pid, path); },
                                      screensOverride ? screensOverride : &screens};
    controller = MainController::create(flow);
  }

  // Turns pairs of status and progress into update states with an empty text. Values are cast to 8
  // bits, so they must lie between 0 and 255.
  static std::vector<SimulatedCamera::UpdateStatus> Script(std::initializer_list<std::pair<int, int>> steps) {
    std::vector<SimulatedCamera::UpdateStatus> script;
    for (auto [status, progress] : steps)
      script.push_back({static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(progress), ""});
    return script;
  }

  // Called by the flow when it starts the audio step, so audioBehaviour, audioPlugged and
  // audioVolumeBlocked count as they stand at that moment.
  std::unique_ptr<OstrelUpdater> MakeAudio(int vid, int pid, const std::string& path) {
    // Recorded before the early return, so a test can see that the audio step was reached even
    // when it gets no updater.
    audioVid = vid;
    if (noAudioUpdater) return nullptr;
    SimulatedAudioDevice::Hooks hooks = AudioVolumeHooks(*audioVolumes, audioVolume, audioVolumeBlocked);
    audioDevice = std::make_shared<SimulatedAudioDevice>(*hidLoop, SimulatedAudioDevice::Identity{}, audioBehaviour, hooks);
    if (audioPlugged) audioDevice->Plug();
    OstrelUpdaterParts parts{hidLoop, audioDevice, audioVolumes, nullptr, [](const std::string&) {}};
    return std::make_unique<OstrelUpdater>(vid, pid, path, parts);
  }

  // versionBody wins over hasNew. The port is read at each request because the package server gets
  // its port at run time.
  std::string VersionAnswer() const {
    if (versionBody) return *versionBody;
    if (!hasNew) return R"({"data":{"hasNewFwVersion":false}})";
    return R"({"data":{"hasNewFwVersion":true,"fwVersionObj":{"url":"http://127.0.0.1:)" +
           std::to_string(packageServer.port()) + R"(/v2.zip"}}})";
  }

  // Runs what is due now: the main queue, background work one item at a time (a status loop
  // re-posts itself for ever), the HID loop and the servers; stops early once `done` holds.
  void Settle(const std::function<bool()>& done = {}) {
    for (;;) {
      // Checked before every round: with an endless status loop in the background, this is the
      // only way out.
      if (done && done()) return;
      // Only one background item is run per round, so work it posts to the main queue, and `done`,
      // get their turn before the next item.
      std::size_t ran = main->Drain() + (background->RunOne() ? 1 : 0) + hidLoop->RunUntilIdle();
      // Socket events are not counted in `ran`, so Settle may return while a request is still
      // open; RunUntil looks at http.pending() for that reason.
      QCoreApplication::processEvents();
      if (ran == 0) break;
    }
  }
  // The scheduler and the HID loop have separate clocks; moving both by the same span keeps the
  // camera and audio sides in step.
  void Advance(std::chrono::milliseconds span) {
    scheduler.advance(span);
    hidLoop->AdvanceBy(span);
  }
  // Runs in virtual time until `done` holds or `limit` has passed; network answers are awaited
  // in real time with the clocks standing still, unless `stalledServer` says a server will not
  // answer in time: then the clocks go on too, and `eachSecond` runs once a virtual second.
  bool RunUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds{600}) {
    // The limit is virtual time, so the 600 seconds of the default can pass in a moment of real
    // time.
    const auto end = scheduler.clock().Now() + limit;
    for (;;) {
      Settle(done);
      // Tested before the limit, so a condition that becomes true exactly at the end still counts.
      if (done()) return true;
      // Waits up to 20 ms of real time for the sockets and tries again without advancing, so a
      // slow machine cannot set off the flow's own timeouts.
      if (http.pending() > 0 && !stalledServer) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        continue;
      }
      if (scheduler.clock().Now() >= end) return false;
      // Reached with a request open only when stalledServer is set; gives the sockets up to 5 ms
      // per step while virtual time goes on.
      if (http.pending() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      const auto before = std::chrono::duration_cast<std::chrono::seconds>(scheduler.clock().Now());
      Advance(std::chrono::milliseconds{100});
      // Time moves in steps of 100 ms and is compared in whole seconds: going from 4.9 s to 5.0 s
      // changes 4 to 5 and calls the closure, while 5.0 s to 5.1 s does not.
      if (eachSecond && std::chrono::duration_cast<std::chrono::seconds>(scheduler.clock().Now()) != before) eachSecond();
    }
  }
  // The package step again, with other unpacking limits.
  void UsePackageLimits(const UnpackLimits& limits) {
    // Call this before the flow is started. The controller holds a plain pointer to the package,
    // so replacing the package means building a new controller as well.
    FirmwarePackage::Dependencies deps{&http, usb.get(), &config, &log, "Linux 6.1.0", versionServer.base(false) + "/",
                                       "https://storage.invalid/", folder.path() / "cache",
                                       [this](const std::string& line) { printed.push_back(line); }, limits};
    package = std::make_unique<FirmwarePackage>(deps);
    // The new controller reports to the rig's own `screens`, even if the constructor was given
    // others.
    MainController::Dependencies flow{main, background, &scheduler, &log,
                                      [this](const std::string& line) { printed.push_back(line); },
                                      &config, usb, finder.get(), package.get(), updateManager,
                                      [this](int vid, int pid, const std::string& path) { return MakeAudio(vid, pid, path); },
                                      &screens};
    controller = MainController::create(flow);
  }
  // Looks only at the latest entry of the rig's own `screens`; with other screens passed to the
  // constructor it would run to the limit and return false.
  bool RunUntilShown(const std::string& prefix, std::chrono::seconds limit = std::chrono::seconds{600}) {
    return RunUntil([&] { return screens.last().starts_with(prefix); }, limit);
  }
  std::vector<std::string> SystemLines() const {
    std::vector<std::string> lines;
    // Leaves out the lines tagged [UVCTest], so that a test can compare the remaining log as a
    // whole.
    for (const auto& [priority, line] : sink->Lines())
      if (!line.starts_with("[UVCTest]")) lines.push_back(line);
    return lines;
  }
  std::vector<std::string> Messages() const { return LoggedMessages(*sink); }

  std::string data = UPDATER_TEST_DATA;
  TempFolder folder;
  std::shared_ptr<ManualMainQueue> main = std::make_shared<ManualMainQueue>();
  std::shared_ptr<ManualMainQueue> background = std::make_shared<ManualMainQueue>();
  ManualScheduler scheduler;
  ManualClock hidClock;
  // Refers to hidClock, which therefore has to be declared before it.
  std::shared_ptr<ManualRunLoop> hidLoop = std::make_shared<ManualRunLoop>(hidClock);
  std::shared_ptr<CapturedSystemLog> sink = std::make_shared<CapturedSystemLog>();
  LogManager log{sink};
  FixedPathResolver paths{{}, {}, {}};
  ConfigManager config{AppInfo{}, paths, log};
  std::shared_ptr<SimulatedCamera> camera = std::make_shared<SimulatedCamera>();
  std::shared_ptr<SimulatedUsbConnector> connector = std::make_shared<SimulatedUsbConnector>();
  std::shared_ptr<RecordingCameraLog> cameraLog = std::make_shared<RecordingCameraLog>();
  std::vector<CaptureDevice> devices;
  std::shared_ptr<TemporaryVolumes> cameraVolumes = std::make_shared<TemporaryVolumes>();
  std::shared_ptr<TemporaryVolumes> audioVolumes = std::make_shared<TemporaryVolumes>();
  std::string cameraVolume, audioVolume, appFile, packageBytes;
  bool hasNew = true;
  std::optional<std::string> versionBody;  // in place of the usual answer
  // Outranks versionBody and hasNew. It replaces status line and headers too, so a test can send
  // an answer that is not valid HTTP.
  std::optional<std::string> versionRaw;   // raw bytes in place of the whole answer
  int packageStatus = 200;
  // Outranks packageStatus and packageBytes, which are used only while this is unset.
  std::optional<std::string> packageAnswer;  // raw bytes in place of the usual answer
  bool stalledServer = false;
  std::function<void()> eachSecond;
  // The handlers read the members at each request, so an answer can be changed between two
  // requests of the same run.
  LocalHttpServer versionServer{false, data, [this](const auto&) {
                                  return versionRaw ? *versionRaw : LocalHttpServer::Answer(200, VersionAnswer());
                                }};
  LocalHttpServer packageServer{true, data, [this](const auto&) {
                                  if (packageAnswer) return *packageAnswer;
                                  return LocalHttpServer::Answer(packageStatus, packageBytes, "application/zip");
                                }};
  HttpClient http{main, scheduler, LocalHttpServer::TrustingTestCa(data)};
  std::vector<std::chrono::milliseconds> usbSleeps;
  std::vector<std::string> printed;
  std::shared_ptr<USBManager> usb;
  std::unique_ptr<CameraFinder> finder;
  std::unique_ptr<FirmwarePackage> package;
  std::shared_ptr<UpdateManager> updateManager;
  SimulatedAudioDevice::Behaviour audioBehaviour;
  bool audioPlugged = true;
  bool audioVolumeBlocked = false;
  bool noAudioUpdater = false;
  int audioVid = 0;
  std::shared_ptr<SimulatedAudioDevice> audioDevice;
  RecordingScreens screens;
  std::shared_ptr<MainController> controller;  // last: goes first
};
