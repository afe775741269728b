/*
 * Drives one firmware update as a chain of callbacks: a delayed camera search, a version check,
 * then a status query that decides between downloading and joining an update the camera already
 * runs. A downloaded package leads through the audio device if it holds update.swu, and then to
 * the camera. Each step starts the next from its own completion, and closures that need the
 * controller hold it weakly, so a late result does nothing once it is gone. folderPath_ carries
 * the unpacked package to the later steps, and statusLoopRun_ separates the current polling run
 * from earlier ones.
 */
#include "Controller/MainController.h"

#include <filesystem>

namespace {
constexpr const char* kCheckFlow = "checkFwUpdateFlow()";
constexpr const char* kUpdateUvc = "updateUvcFw()";
constexpr const char* kMove = "moveFileToCamera(_:)";
constexpr const char* kTrigger = "triggerUpdate()";
constexpr const char* kLoop = "startCheckStatusLoop()";
}  // namespace

// The controller must be owned by a shared_ptr: without one weak_from_this() is empty, and every
// callback built from it would quietly do nothing. The constructor is private, which keeps
// make_shared out and makes this the way to get an instance.
std::shared_ptr<MainController> MainController::create(Dependencies dependencies) {
  return std::shared_ptr<MainController>(new MainController(std::move(dependencies)));
}

MainController::~MainController() = default;

void MainController::debug(const std::string& message, const char* function) const { deps_.log->debug(message, function); }

void MainController::say(const std::string& line) const {
  // `print` is optional, and calling an empty std::function would throw.
  if (deps_.print) deps_.print(line);
}

// The returned closure owns a reference to the queue and only a weak one to the controller, so it
// stays callable after the controller is destroyed. The lock is taken when the posted task runs,
// not when it is queued.
std::function<void()> MainController::onMain(std::function<void(MainController&)> work) {
  std::weak_ptr<MainController> weak = weak_from_this();
  return [weak, queue = deps_.mainQueue, work = std::move(work)] {
    queue->Post([weak, work] {
      if (auto self = weak.lock()) work(*self);
    });
  };
}

// The timer is kept in timers_ for the controller's lifetime, and nothing here cancels a wait.
// Work that may be out of date when it fires has to check that itself, as the status loop's time
// limit does.
void MainController::after(std::chrono::microseconds wait, std::function<void(MainController&)> work) {
  std::weak_ptr<MainController> weak = weak_from_this();
  timers_.push_back(deps_.scheduler->scheduleAfter(wait, [weak, work = std::move(work)] {
    if (auto self = weak.lock()) work(*self);
  }));
}

void MainController::viewWillAppear() {
  // Once an update has set the flag, showing the window again must not replace its progress screen
  // with a new search.
  if (isStartFwUpdate_) return;
  deps_.screens->showConnectView();
  searchAfterWait();
}

void MainController::restartCameraSearch() {
  // Cleared so that viewWillAppear works again after a failed update.
  isStartFwUpdate_ = false;
  deps_.screens->showConnectView();
  searchAfterWait();
}

void MainController::searchAfterWait() {
  after(kSearchWait, [](MainController& self) { self.startupCompletion(self.deps_.finder->connectCamera(true)); });
}

void MainController::startupCompletion(bool outcome) {
  if (!outcome) {
    showConnectError();
    return;
  }
  checkFwUpdateFlow();
}

void MainController::showConnectError() {
  // The camera is tested first, so with both devices missing the user reads the camera text. A
  // null audio updater counts as an audio device that is not connected.
  if (!deps_.finder->isUvcConnected()) {
    deps_.screens->showConnectError(kNoCameraText);
  } else if (!ostrelUpdater_ || !ostrelUpdater_->isUacConnected) {
    deps_.screens->showConnectError(kNoAudioText);
  }
}

void MainController::showInstallError() {
  // The error screen stores this closure, so a shared pointer in it would keep the controller
  // alive.
  std::weak_ptr<MainController> weak = weak_from_this();
  deps_.screens->showInstallError("camera", [weak] {
    if (auto self = weak.lock()) self->restartCameraSearch();
  });
}

void MainController::showLatestVersion() {
  // The closure needs only the screens, so it copies that pointer and works without the
  // controller. The screens object must outlive it.
  UpdaterScreens* screens = deps_.screens;
  deps_.screens->showLatestVersion(deps_.finder->tarrowDeviceNames(), [screens] { screens->terminate(); });
}

void MainController::failInstall(const std::string& systemLine) {
  deps_.log->system(systemLine);
  showInstallError();
}

void MainController::checkFwUpdateFlow() {
  std::weak_ptr<MainController> weak = weak_from_this();
  deps_.package->requestVersionCheck([weak](VersionCheckOutcome outcome) {
    auto self = weak.lock();
    if (!self) return;
    if (outcome.kind == VersionCheckOutcome::Kind::failed) {
      self->deps_.log->system("[Updater] checkFwUpdateFlow version check failed: " + outcome.reason);
      self->deps_.screens->showCheckFailed([weak] {
        if (auto me = weak.lock()) me->restartCameraSearch();
      });
      return;
    }
    if (outcome.kind == VersionCheckOutcome::Kind::latest) {
      self->showLatestVersion();
      return;
    }
    // The camera may already be past the start. Status 0 leads to the download, 1 to 4 joins the
    // running update, so a 3 goes straight to polling without a package, and the complete status
    // goes to the last screen. Anything else is an install failure. The order of the tests means
    // kStatusComplete is reached only if it lies above 4.
    self->deps_.usb->checkStatus([weak, url = outcome.address](std::uint8_t status, std::uint8_t progress) {
      auto me = weak.lock();
      if (!me) return;
      me->debug("Camera status: " + std::to_string(status) + ", progress: " + std::to_string(progress), kCheckFlow);
      if (status == 0) {
        me->download(url);
      } else if (status <= 4) {
        me->startCheckStatusLoop();
      } else if (status == USBManager::kStatusComplete) {
        me->deps_.screens->showCompleteView(me->deps_.usb->deviceName());
      } else {
        me->failInstall("[Updater] checkFwUpdateFlow checkStatus error");
      }
    });
  });
}

void MainController::download(const std::string& url) {
  deps_.screens->showProgressView(4);
  std::weak_ptr<MainController> weak = weak_from_this();
  // Both callbacks touch the screens and the controller without posting, so they have to arrive on
  // the main queue.
  deps_.package->download(
      url,
      [weak](int percent) {
        if (auto self = weak.lock()) self->deps_.screens->setUvcProgress(percent);
      },
      [weak](FirmwarePackage::Unpacked unpacked) {
        if (auto self = weak.lock()) self->downloadCompletion(unpacked);
      });
}

void MainController::downloadCompletion(const FirmwarePackage::Unpacked& unpacked) {
  if (!unpacked.ok) {
    showInstallError();  // the package step has written its own system-log line
    return;
  }
  // Stored before the branch because the audio step and the camera's file move both read it.
  folderPath_ = unpacked.folderPath;
  std::error_code error;
  // This overload reports an error as false instead of throwing, and the flow then goes on with
  // the camera alone.
  if (std::filesystem::exists(folderPath_ + "/update.swu", error)) {
    startAudioPhase();
    return;
  }
  // A camera-only package counts as started here. With audio firmware the flag waits until
  // waitUacConnect has found the device.
  isStartFwUpdate_ = true;
  updateUvcFw();
}

void MainController::startAudioPhase() {
  ostrelUpdater_.reset();  // joins the previous package's HID thread before a new one starts
  if (deps_.audioUpdater)
    ostrelUpdater_ = deps_.audioUpdater(deps_.config->vidAudio, deps_.config->pidAudio, folderPath_ + "/update.swu");
  if (ostrelUpdater_) {
    // These callbacks can come from the updater's own thread, so each one goes through the main
    // queue. The progress callback builds its closure by hand because onMain has no way to pass on
    // a value.
    ostrelUpdater_->RegisterDeviceCB(
        onMain([](MainController& self) { self.deps_.screens->showProgressView(2); }),
        [weak = weak_from_this(), queue = deps_.mainQueue](int value) {
          queue->Post([weak, value] {
            if (auto self = weak.lock()) self->deps_.screens->setUacProgress(value);
          });
        },
        onMain([](MainController& self) { self.deps_.screens->showPrivacyView(); }),
        onMain([](MainController& self) { self.failInstall("[Updater] UAC update srror"); }),
        onMain([](MainController& self) {
          self.say("UAC update finished");
          // The camera's update is chained to the end of the audio update, so the two never start
          // side by side.
          self.updateUvcFw();
        }));
  }
  say("Wait check UAC connect");
  waitUacConnect(1);
}

// Looks at the connection once per call and reschedules itself with the next number. Starting at 1
// with kUacChecks at 5, it looks five times with four one-second waits between, then gives up;
// check 5 fails `check < kUacChecks`. Without an updater object there is nothing to wait for, so
// the first call already ends it.
void MainController::waitUacConnect(int check) {
  const bool connected = ostrelUpdater_ && ostrelUpdater_->isUacConnected;
  if (!connected && ostrelUpdater_ && check < kUacChecks) {
    after(kUacCheckWait, [check](MainController& self) { self.waitUacConnect(check + 1); });
    return;
  }
  say("Check UAC connect finished");
  if (connected) {
    startAudioUpdate();
    isStartFwUpdate_ = true;
  } else {
    isStartFwUpdate_ = false;
    showConnectError();
  }
}

void MainController::startAudioUpdate() {
  // The trailing call runs the wrapper at once, which queues the screen change. The updater is
  // used without a null test below, because waitUacConnect calls this only when it is connected.
  onMain([](MainController& self) { self.deps_.screens->showProgressView(3); })();
  ostrelUpdater_->FirmwareUpdate();
}

// Asks for the status afresh instead of relying on the answer from before the download. Here
// status 0 means the package is at hand and the camera can be switched to update mode.
void MainController::updateUvcFw() {
  std::weak_ptr<MainController> weak = weak_from_this();
  deps_.usb->checkStatus([weak](std::uint8_t status, std::uint8_t progress) {
    auto self = weak.lock();
    if (!self) return;
    self->debug("Camera status: " + std::to_string(status) + ", progress: " + std::to_string(progress), kUpdateUvc);
    if (status == 0) {
      self->deps_.screens->showProgressView(1);
      // The mode switch blocks for its wait, so it runs off the main queue.
      auto answer = [weak, queue = self->deps_.mainQueue](bool ok) {
        queue->Post([weak, ok] {
          if (auto me = weak.lock()) me->modeSwitched(ok);
        });
      };
      // Held weakly, so a queued request does not keep the manager alive. Once locked, the manager
      // stays valid for the whole blocking call; if it is already gone, no answer comes and the
      // chain stops.
      std::weak_ptr<USBManager> usb = self->deps_.usb;
      self->deps_.background->Post([usb, answer] {
        if (auto camera = usb.lock()) camera->setUpdateMode(answer);
      });
    } else if (status <= 4) {
      self->startCheckStatusLoop();
    } else if (status == USBManager::kStatusComplete) {
      self->deps_.screens->showCompleteView(self->deps_.usb->deviceName());
    } else {
      self->failInstall("[Updater] UpdateUvcFw checkStatus srror");
    }
  });
}

void MainController::modeSwitched(bool ok) {
  if (!ok) {
    failInstall("[Updater] startUpdate setUpdateMode srror");
    return;
  }
  moveFileToCamera();
}

// The order matters: the files are copied, the volume is ejected, and the camera is then looked up
// again, because triggerUpdate refuses to go on without a connection.
void MainController::moveFileToCamera() {
  std::weak_ptr<MainController> weak = weak_from_this();
  deps_.updateManager->moveFileToCamera(folderPath_, [weak](bool moved) {
    auto self = weak.lock();
    if (!self) return;
    self->debug(std::string("Move update img to camera: ") + (moved ? "true" : "false"), kMove);
    if (!moved) {
      // A failed copy ends on the screen about the storage volume, not on the install error with
      // its retry button.
      self->deps_.screens->showPrivacyView();
      return;
    }
    self->deps_.updateManager->unmountDevice([weak](bool ejected) {
      auto me = weak.lock();
      if (!me) return;
      if (!ejected) {
        me->debug("Unmount device error", kMove);
        me->failInstall("[Updater] moveFileToCamera unmountDevice error");
        return;
      }
      me->debug("Unmount device", kMove);
      me->deps_.finder->connectCamera(false);
      // The manager's own connection state decides here, not the search's return value.
      if (!me->deps_.usb->isConnect()) {
        me->debug("Reconnect camera error", kMove);
        me->failInstall("[Updater] moveFileToCamera reconnect camera error");
        return;
      }
      me->debug("Reconnect camera: " + me->deps_.usb->deviceName(), kMove);
      me->triggerUpdate();
    });
  });
}

void MainController::triggerUpdate() {
  if (!deps_.usb->isConnect()) {
    debug("Connect camera error", kTrigger);
    failInstall("[Updater] triggerUpdate connect camera error");
    return;
  }
  std::weak_ptr<MainController> weak = weak_from_this();
  auto answer = [weak, queue = deps_.mainQueue](bool ok) {
    queue->Post([weak, ok] {
      auto self = weak.lock();
      if (!self) return;
      if (!ok) {
        self->failInstall("[Updater] triggerUpdate triggerUpdate srror");
        return;
      }
      self->debug("Set trigger update:true", kTrigger);
      // Type 0 falls into the model's default case, which puts the bar back to 0 with the updating
      // text before the first report arrives.
      self->deps_.screens->showProgressView(0);
      self->startCheckStatusLoop();
    });
  };
  std::weak_ptr<USBManager> usb = deps_.usb;
  deps_.background->Post([usb, answer] {
    if (auto camera = usb.lock()) camera->triggerUpdate(answer);
  });
}

void MainController::startCheckStatusLoop() {
  if (!deps_.usb->isConnect()) {
    debug("Connect camera error", kLoop);
    failInstall("[Updater] startCheckStatusLoop connect camera error");
    return;
  }
  // Each run gets its own number. If run 1 fails and a retry starts run 2, a late report or the
  // old time limit still carries 1 and is dropped. The running flag covers the other case, reports
  // that arrive after the same run has ended.
  const std::uint64_t run = ++statusLoopRun_;
  statusLoopRunning_ = true;
  std::weak_ptr<MainController> weak = weak_from_this();
  deps_.usb->startCheckStatusLoop([weak, run](std::uint8_t status, std::uint8_t progress) {
    auto self = weak.lock();
    if (self && self->statusLoopRunning_ && self->statusLoopRun_ == run) self->checkStatusLoopHandler(status, progress);
  });
  after(kStatusLoopLimit, [run](MainController& self) {
    if (!self.statusLoopRunning_ || self.statusLoopRun_ != run) return;
    // Cleared first, so later reports cannot move the progress behind the error screen.
    self.statusLoopRunning_ = false;
    self.failInstall("[Updater] startCheckStatusLoop timed out");
  });
}

void MainController::checkStatusLoopHandler(std::uint8_t status, std::uint8_t progress) {
  debug("status:" + std::to_string(status) + ", progress:" + std::to_string(progress), kLoop);
  // Passed on before the status is judged, so the last value is visible too.
  deps_.screens->setUvcProgress(progress);
  if (status == USBManager::kStatusComplete) {
    statusLoopRunning_ = false;
    // Leaves the final progress on screen for five seconds before the complete screen replaces it.
    // Any status other than complete or error just waits for the next report.
    after(kCompleteWait, [](MainController& self) { self.deps_.screens->showCompleteView(self.deps_.usb->deviceName()); });
  } else if (status == USBManager::kStatusError) {
    statusLoopRunning_ = false;
    failInstall("[Updater] startCheckStatusLoop startCheckStatusLoop srror");
  }
}
