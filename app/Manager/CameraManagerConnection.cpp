/*
 * Finds a matching camera, prepares it and watches that its frames keep coming. connectCamera
 * repeats its search on the global queue, or makes one attempt on the main queue for a reconnect;
 * prepareCamera reads the USB controls, picks a format, sets up the vision service and opens the
 * session. startConnection turns the outcome into connectMode and starts a one-second watchdog,
 * which reconnects when frames stay away for over three seconds. The counters search_, connection_
 * and engineGeneration_ let late callbacks notice that they belong to an earlier round.
 * engineMutex_ guards the service pointer, stateMutex_ the device and its format.
 */
#include "Manager/CameraManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "Extensions/StringExtension.h"
#include "Manager/LogText.h"

using namespace std::chrono_literals;

namespace {

bool ContainsCaseInsensitive(const std::string& text, const std::string& part) {
  return Lower(text).find(Lower(part)) != std::string::npos;
}

// Pads to at least four lowercase digits: 90 gives "0x005a", 70000 gives "0x11170". checkCamera
// compares this text exactly, so the configured ids have to be written the same way.
std::string Hex4(std::int64_t id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%04llx", static_cast<unsigned long long>(id));
  return text;
}

std::string ErrorDescription(const HelperError& error) {
  auto it = error.userInfo.find("NSLocalizedDescription");
  if (it != error.userInfo.end()) return it->second;
  std::string text = "The operation couldn't be completed. (" + error.domain + " error " + std::to_string(error.code) + ".)";
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Discovery and connection

std::vector<CaptureDevice> CameraManager::discoverCameras() {
  std::vector<CaptureDevice> devices = deps_.capture->discoverDevices();
  cameraDevices->setValue(devices);
  return devices;
}

std::optional<CaptureDevice> CameraManager::findCamera() {
  for (const CaptureDevice& device : discoverCameras()) {
    if (checkCamera(device)) return device;
  }
  return std::nullopt;
}

// A name match is enough and skips the ids. Otherwise vendor and product are looked up in two
// separate lists, not as pairs: with vendors A and B and products 1 and 2 configured, A with 2 is
// accepted as well as A with 1.
bool CameraManager::checkCamera(const CaptureDevice& device) {
  log().debug("search camera: " + device.localizedName);
  if (ContainsCaseInsensitive(device.localizedName, CAMERA_TARROW)) return true;
  for (const std::string& name : config().cameraNames) {
    if (ContainsCaseInsensitive(device.localizedName, name)) return true;
  }
  auto parsed = toVnP(device.modelID);
  if (std::holds_alternative<HelperError>(parsed)) {
    log().debug("Check camera toVnP error:" + device.localizedName);
    return false;
  }
  const auto& ids = std::get<VendorProduct>(parsed);
  const std::string vendor = Hex4(ids.vendor), product = Hex4(ids.product);
  const auto& vendors = config().cameraVendorIds;
  const auto& products = config().cameraProductIds;
  return std::find(vendors.begin(), vendors.end(), vendor) != vendors.end() &&
         std::find(products.begin(), products.end(), product) != products.end();
}

void CameraManager::connectCamera() {
  // Called for its side effect: it creates the vision service if there is none. currentEngine()
  // and processFrame only read the pointer and would find it null.
  manager();
  // The old session goes first: a V4L2 device held by it would refuse the new one (EBUSY).
  if (videoSession_) videoSession_->stop();
  videoSession_.reset();
  videoSession_ = deps_.capture->createSession();
  // During a reconnect connectMode keeps its value, so its observers see no search while the
  // watchdog's retry runs.
  if (!isReconnect_) connectMode->setValue(ConnectMode::searching);
  searchRetry_.cancel();
  // Jobs queued by an earlier connect carry a lower number and return when they compare it, which
  // covers those that had already left the timer when it was cancelled.
  const std::uint64_t search = ++search_;
  std::weak_ptr<CameraManager> self = weak();
  if (isReconnect_) {
    // One attempt, on the main queue.
    deps_.mainQueue->Post([self, search] {
      auto manager = self.lock();
      if (!manager || manager->search_ != search) return;
      // Starts as true so that finding no camera takes the same way out as a failed preparation.
      bool failed = true;
      if (auto device = manager->findCamera()) {
        failed = manager->prepareCamera(*device);
        if (!failed) manager->startCapture();
      }
      manager->startConnection(failed);
    });
    return;
  }
  deps_.globalQueue->Post([self, search] {
    if (auto manager = self.lock()) manager->searchCamera(0, search);
  });
}

// Counts attempts from 0 and looks before it compares, so a connectRetryTime of 3 gives four looks
// (attempts 0 to 3), a second apart, and a last second of waiting before the failure is reported.
void CameraManager::searchCamera(std::int64_t attempt, std::uint64_t search) {
  if (search_ != search) return;  // a newer connect took over
  std::weak_ptr<CameraManager> self = weak();
  if (auto device = findCamera()) {
    const bool failed = prepareCamera(*device);
    if (!failed) startCapture();
    // The search runs on the global queue, but its outcome is handled on the main queue, as it is
    // for a reconnect.
    deps_.mainQueue->Post([self, failed] {
      if (auto manager = self.lock()) manager->startConnection(failed);
    });
    return;
  }
  if (attempt < config().connectRetryTime) {
    // The next attempt a second later, on the global queue again.
    searchRetry_ = deps_.scheduler->scheduleAfter(1s, [self, attempt, search, this] {
      if (auto manager = self.lock()) {
        deps_.globalQueue->Post([self, attempt, search] {
          if (auto m = self.lock()) m->searchCamera(attempt + 1, search);
        });
      }
    });
    return;
  }
  // The last attempt's second passes before the search gives up.
  searchRetry_ = deps_.scheduler->scheduleAfter(1s, [self, this] {
    if (self.lock()) {
      deps_.mainQueue->Post([self] {
        if (auto manager = self.lock()) manager->startConnection(true);
      });
    }
  });
}

// Takes the outcome with true meaning failure. A first connect publishes "connected" two seconds
// late, a reconnect at once, and a failure tears everything down through disconnectCamera.
void CameraManager::startConnection(bool failed) {
  if (failed) {
    disconnectCamera();
    log().error("Disconnected!!");
  } else if (isReconnect_) {
    connectMode->setValue(ConnectMode::connected);
    startCheckConnectionTimer();
    log().info("Connected!!");
  } else {
    const std::uint64_t connection = connection_;
    std::weak_ptr<CameraManager> self = weak();
    connectedDelay_ = deps_.scheduler->scheduleAfter(2s, [self, connection, this] {
      if (!self.lock()) return;
      deps_.mainQueue->Post([self, connection] {
        auto manager = self.lock();
        // A disconnect in the meantime wins over the late "connected".
        if (!manager || manager->connection_ != connection) return;
        manager->connectMode->setValue(ConnectMode::connected);
        manager->startCheckConnectionTimer();
      });
    });
    log().info("Connected!!");
  }
  // Cleared whatever the outcome, so the next connectCamera is a full search again unless the
  // watchdog asks for a retry.
  isReconnect_ = false;
}

void CameraManager::disconnectCamera() {
  // Raised before the rest of the teardown: a delayed "connected" or a delayed start of the
  // direction polling that has already been posted compares this number and gives up, where
  // cancelling its timer would come too late.
  ++connection_;
  connectedDelay_.cancel();
  config().saveConfigFile();
  stopDoa();
  if (videoSession_ && videoSession_->isRunning()) videoSession_->stop();
  recreateEngine();
  checkConnectionTimer_.cancel();
  // Published last, so an observer that reacts to "disconnected" finds the timers cancelled and a
  // fresh vision service in place.
  connectMode->setValue(ConnectMode::disconnected);
}

std::shared_ptr<IVisionService> CameraManager::createEngine() {
  std::shared_ptr<IVisionService> engine = deps_.makeVisionService();
  engine->initManager();
  addEngineObservers(*engine);
  return engine;
}

// Returns a shared copy, so the service outlives the lock even if recreateEngine replaces it
// meanwhile. Null when there is none; unlike manager() it creates nothing.
std::shared_ptr<IVisionService> CameraManager::currentEngine() const {
  std::lock_guard lock(engineMutex_);
  return manager_;
}

std::shared_ptr<IVisionService> CameraManager::manager() {
  {
    std::lock_guard lock(engineMutex_);
    if (manager_) return manager_;
  }
  // Built without holding engineMutex_, so two threads may both get here. The second check under
  // the lock keeps whichever service was installed first, and both callers return that one.
  auto engine = createEngine();
  std::lock_guard lock(engineMutex_);
  if (!manager_) {
    manager_ = engine;
    ++engineGeneration_;
    renderTaken_ = false;
  }
  return manager_;
}

// Swaps the service for a new one that is not set up yet. If a frame is in flight under generation
// 4, the old service is parked as retiring_[4] and the new one becomes generation 5; the
// completion that arrives with 4 then finds the parked entry in onFrameProcessed. With no service
// there is nothing to replace.
void CameraManager::recreateEngine() {
  std::shared_ptr<IVisionService> old;
  bool inFlight = false;
  {
    std::lock_guard lock(engineMutex_);
    if (!manager_) return;
    old = manager_;
    inFlight = renderTaken_;
    // The frame in flight still uses the old service: it is released when that frame completes.
    if (inFlight) retiring_[engineGeneration_] = old;
    manager_.reset();
  }
  // Zero marks "not set up": processFrame passes no frame on until setupEngine stores a size
  // again.
  setupWidth_ = 0;
  setupHeight_ = 0;
  if (!inFlight) old->releaseKetrelInst();
  old.reset();
  auto engine = createEngine();
  std::lock_guard lock(engineMutex_);
  manager_ = std::move(engine);
  ++engineGeneration_;
  renderTaken_ = false;
}

void CameraManager::startCheckConnectionTimer() {
  // Counts the silence from now. With the time of a frame from before the connect, the first tick
  // could see a gap of over three seconds and reconnect at once.
  lastFrameTime_ = deps_.scheduler->clock().Now().count();
  // The sums are per watchdog second: frames of the wait before the first tick are not its own.
  inputFPSSum_ = 0;
  outputFPSSum_ = 0;
  std::weak_ptr<CameraManager> self = weak();
  // Assigning cancels a watchdog still running, so overlapping connects never leave two.
  checkConnectionTimer_ = deps_.scheduler->scheduleRepeating(1s, [self] {
    if (auto manager = self.lock()) manager->checkConnection();
  });
}

void CameraManager::checkConnection() {
  // Reads and clears in one step, so a frame counted by the capture side in between is not lost.
  FPS->setValue(inputFPSSum_.exchange(0));
  ketrelFPS->setValue(outputFPSSum_);
  outputFPSSum_ = 0;
  const std::int64_t last = lastFrameTime_;
  if (last < 0) return;
  // The clock counts microseconds: a difference of 3500000 is 3.5 seconds, which is past the limit
  // of 3 below and leads to a retry.
  const double gapSeconds = static_cast<double>(deps_.scheduler->clock().Now().count() - last) / 1e6;
  // Holds the longest gap a tick has found, in milliseconds, so the log gets a line only when that
  // record is beaten.
  if (delayTimeOfLastFrame_ < gapSeconds * 1000) {
    delayTimeOfLastFrame_ = gapSeconds * 1000;
    log().info("delayTimeOfLastFrame: " + DoubleText(delayTimeOfLastFrame_) + " ms");
  }
  if (gapSeconds <= 3) {
    retryCount_ = 0;
    return;
  }
  // The count stays above zero from the retry below until prepareCamera, or a tick with recent
  // frames, clears it. A tick that falls into that span disconnects instead of starting another
  // retry.
  if (retryCount_ >= 1) {
    log().error("Disconnected!!");
    disconnectCamera();
    return;
  }
  ++retryCount_;
  log().warning("Retry Connection !!");
  // The watchdog stops itself first, since a successful reconnect starts a new one in
  // startConnection. isReconnect_ has to be set before connectCamera, which chooses its path by
  // it.
  checkConnectionTimer_.cancel();
  isReconnect_ = true;
  connectCamera();
}

// ---------------------------------------------------------------------------------------------
// Preparation

bool CameraManager::prepareCamera(const CaptureDevice& device) {
  // The result is inverted: true means failure. A failed step only sets this flag and the later
  // ones still run, so a device with unreadable USB ids is still opened as a capture device.
  bool failed = false;
  log().info("Prepare camera device localized name: " + device.localizedName);
  currentDeviceName->setValue(device.localizedName);
  {
    std::lock_guard lock(stateMutex_);
    // Drops what the previous camera left behind; otherwise the checks on deviceFormat_ further
    // down could pass with a mode of another device.
    controlResolution_ = {};
    deviceFormat_.reset();
  }
  setupEffectView();
  if (device.hasVideo()) {
    {
      std::lock_guard lock(stateMutex_);
      currentDevice_ = device;
    }
    auto parsed = toVnP(device.modelID);
    const VendorProduct* ids = std::get_if<VendorProduct>(&parsed);
    // Checked before the casts to 16 bits, which would silently turn 65537 into 1 and address a
    // different device.
    if (ids != nullptr && (ids->vendor < 0 || ids->vendor > 0xFFFF || ids->product < 0 || ids->product > 0xFFFF)) {
      parsed = HelperError{"CameraManager", 20, {{"NSLocalizedDescription", "USB ids do not fit 16 bits: " + device.modelID}}};
      ids = nullptr;
    }
    if (ids == nullptr) {
      failed = true;
      log().error("Prepare uvc error:" + ErrorDescription(std::get<HelperError>(parsed)));
    } else {
      const auto vid = static_cast<std::uint16_t>(ids->vendor), pid = static_cast<std::uint16_t>(ids->product);
      // Two cameras of one model share vendor and product ids, so the path is used whenever the
      // device brings one.
      if (device.sysfsPath.empty()) {
        deps_.usb->openUSBFromVID(vid, pid);
      } else {
        deps_.usb->openUSBAtPath(vid, pid, device.sysfsPath);
      }
      updateCameraFunction();
      std::vector<CaptureFormatDescription> formats;
      // Keeps the order of device.formats, because the index that comes back is used on the same
      // list in currentDevice_.
      for (const CaptureFormat& f : device.formats) formats.push_back({f.name, f.width, f.height});
      bool formatFailed = false;
      std::weak_ptr<CameraManager> self = weak();
      // formatFailed is captured by reference and checked right after the call, so this callback
      // must have run before getCameraFormat returns.
      deps_.usb->getCameraFormat(formats, [&, self](CameraFormat format, std::optional<std::size_t> index) {
        auto manager = self.lock();
        if (!manager) return;
        manager->applyCameraFormat(format, index);
        if (!index) formatFailed = true;
      });
      // The second test also catches an index beyond the list and a callback that never came, as
      // deviceFormat_ was emptied at the start.
      if (formatFailed || !deviceFormat()) failed = true;
      deps_.usb->getProjectionInfo([self](int type, int max_hfov, int max_vfov, int hfov, int vfov, int w, int h) {
        auto manager = self.lock();
        if (!manager) return;
        std::lock_guard lock(manager->stateMutex_);
        manager->projection_ = {static_cast<ProjectionType>(type), max_hfov, max_vfov, hfov, vfov, w, h};
      });
    }
    // The device input: the session opens the device in the chosen mode (its first one without).
    CaptureFormat format = device.formats.front();
    {
      std::lock_guard lock(stateMutex_);
      if (deviceFormat_) format = *deviceFormat_;
    }
    std::string error;
    if (!videoSession_) videoSession_ = deps_.capture->createSession();
    if (!videoSession_->open(device, format, error)) {
      failed = true;
      log().error("Prepare device input error:" + error);
    }
  }
  retryCount_ = 0;
  // Set before the caller reaches startCapture, so that the first frame already has a receiver.
  if (videoSession_) videoSession_->setDelegate(this);
  log().info(std::string("Prepare camera success: ") + (failed ? "false" : "true"));
  return failed;
}

// Stores the reported format and the matching capture mode, then sets up the vision service for
// it. A size with a zero side is replaced by 1280 x 720 with the other fields zero, which is why
// is360Camera_ is taken from the reported format and not from the replacement.
void CameraManager::applyCameraFormat(CameraFormat format, std::optional<std::size_t> formatIndex) {
  CameraFormat chosen = format;
  if (format.width == 0 || format.height == 0) chosen = {1280, 720, 0, 0, false};
  std::optional<CaptureFormat> deviceFormat;
  std::optional<CaptureDevice> device;
  {
    std::lock_guard lock(stateMutex_);
    // An index that is missing or out of range leaves deviceFormat empty. That empty value is
    // stored too, and prepareCamera reads it as a failure.
    if (formatIndex && currentDevice_ && *formatIndex < currentDevice_->formats.size()) {
      deviceFormat = currentDevice_->formats[*formatIndex];
    }
    cameraFormat_ = chosen;
    deviceFormat_ = deviceFormat;
    is360Camera_ = format.hfov == 360;
    controlResolution_ = ControlResolutionFor(chosen.width, chosen.height);
    device = currentDevice_;
  }
  if (!deviceFormat) {
    log().error("Prepare deviceFormat error");
    return;
  }
  // Comes after the block above has released stateMutex_, since logCameraInfo takes it itself.
  logCameraInfo();
  auto engine = setupEngine(chosen.width, chosen.height, is360Camera());
  if (!engine) return;
  engine->EnableBeamforming(true);
  engine->enableSmallVideoWindow(true);
  loadConfig();
  bindCameraObservers();
}

void CameraManager::logCameraInfo() {
  const CameraFormat format = cameraFormat();
  std::string name;
  {
    std::lock_guard lock(stateMutex_);
    if (currentDevice_) name = currentDevice_->localizedName;
  }
  log().info("Camera info ==================================");
  log().info("name: " + name);
  log().info("version: " + deps_.usb->firmwareVersion());
  log().info(std::string("is360: ") + BoolText(is360Camera()));
  log().info("resolution: widht: " + DoubleText(format.width) + ", height: " + DoubleText(format.height));
  log().info("==============================================");
}

void CameraManager::updateCameraFunction() {
  // Builds the callback for one control: the member pointer says which field receives the
  // normalised range, and the flag selects the brightness treatment.
  auto record = [this](const char* label, RangedControl CameraManager::*field, bool brightnessRange) {
    return [this, label, field, brightnessRange](double cur, double min, double max) {
      log().info(std::string(label) + DoubleText(cur) + " min: " + DoubleText(min) + " max: " + DoubleText(max));
      std::lock_guard lock(stateMutex_);
      this->*field = NormalisedControl(cur, min, max, brightnessRange);
    };
  };
  deps_.usb->getBrightness(record("[UVC] Brightness value: ", &CameraManager::brightness_, true));
  deps_.usb->getFlicker([this](double cur, double min, double max) {
    const FlickerMode mode = FlickerModeFrom(cur);
    log().info("[UVC] Flicker value:" + std::string(FlickerModeName(mode)));
    std::lock_guard lock(stateMutex_);
    flicker_.value = mode;
    // A range with a single value leaves nothing to choose: 0 to 0 disables the control, 0 to 2
    // enables it.
    flicker_.enable = min < max;
  });
  deps_.usb->getContrast(record("[UVC] Contrast value: ", &CameraManager::contrast_, false));
  deps_.usb->getSaturation(record("[UVC] Saturation value: ", &CameraManager::saturation_, false));
  deps_.usb->getSharpness(record("[UVC] Sharpness value: ", &CameraManager::sharpness_, false));
  {
    std::lock_guard lock(stateMutex_);
    nr_.enable = true;
  }
  deps_.usb->getGamma(record("[UVC] Gamma value: ", &CameraManager::gamma_, false));
}

void CameraManager::setupEffectView() {
  // prepareCamera comes through here at each reconnect as well, so the warning is normal from the
  // second preparation on. The flag is set before posting, which keeps a second view from being
  // requested while the first is still queued.
  if (effectViewRequested_) {
    log().warning("effect view already exists");
    return;
  }
  effectViewRequested_ = true;
  if (deps_.createEffectView) deps_.mainQueue->Post(deps_.createEffectView);
}

void CameraManager::startCapture() {
  if (!videoSession_ || videoSession_->isRunning()) return;
  videoSession_->start();
  std::weak_ptr<CameraManager> self = weak();
  // An API version of 6 or lower without a 360 camera turns the direction polling off. Version 7,
  // or a 360 camera of any version, is asked through a check_doa event instead, posted because
  // this may run on the global queue.
  if (deps_.usb->api_version() <= 6 && !is360Camera()) {
    stopDoa();
  } else {
    deps_.mainQueue->Post([self] {
      if (auto manager = self.lock()) manager->enqueueUVCEvent(UVCMode::check_doa, 0);
    });
  }
}

void CameraManager::bindCameraObservers() {
  // Bound once per manager: a closure per preparation would run each handler once per past
  // preparation (and a one-click request as often).
  if (!observersBound_) {
    observersBound_ = true;
    std::weak_ptr<CameraManager> self = weak();
    displayMode->addValueChanged([self](Display mode) {
      if (auto m = self.lock()) m->setDisplayMode(mode);
    });
    isAutoDetect->addValueChanged([self](bool v) {
      if (auto m = self.lock()) m->isAutoDetectChanged(v);
    });
    isAutoTracking->addValueChanged([self](bool v) {
      if (auto m = self.lock()) m->isAutoTrackingChanged(v);
    });
    isFaceAutoDetect->addValueChanged([self](bool v) {
      if (auto m = self.lock()) m->isFaceAutoDetectChanged(v);
    });
    isFaceAutoTracking->addValueChanged([self](bool v) {
      if (auto m = self.lock()) m->isFaceAutoTrackingChanged(v);
    });
    verticalFov->addValueChanged([self](VerticalFovMode mode) {
      if (auto m = self.lock()) m->verticalFovChanged(mode);
    });
    drawNormalRect->addValueChanged([self](bool v) {
      // Asks for the service when the switch changes instead of capturing it, so the binding stays
      // valid after recreateEngine.
      if (auto m = self.lock()) m->manager()->DrawNormalRect(v);
    });
    drawTrackingRect->addValueChanged([self](bool v) {
      if (auto m = self.lock()) m->manager()->DrawTrackingRect(v);
    });
    drawIgnoreRect->addValueChanged([self](bool v) {
      if (auto m = self.lock()) m->manager()->DrawIgnoreRect(v);
    });
  }
  // The new service learns the switches' current values at every preparation.
  isAutoDetectChanged(isAutoDetect->value());
  isAutoTrackingChanged(isAutoTracking->value());
  isFaceAutoDetectChanged(isFaceAutoDetect->value());
  isFaceAutoTrackingChanged(isFaceAutoTracking->value());
}

// Works on the service passed in and must not call manager(): this runs while the service is being
// created, before manager_ points to it.
void CameraManager::addEngineObservers(IVisionService& engine) {
  // Weak like the others: a strong hold would make the manager and its service keep each other.
  std::weak_ptr<CameraManager> self = weak();
  engine.addDetectOnceObservable([self] {
    if (auto m = self.lock()) m->onDetectOnceFinished();
  });
  engine.addDetectObservable([self] {
    if (auto m = self.lock()) m->onDetect();
  });
  engine.addLayoutObservable([self](const LayoutResult& layout) {
    if (auto m = self.lock()) m->onLayoutUpdate(layout);
  });
  // A new service gets the three drawing switches here, because bindCameraObservers passes on only
  // their later changes.
  engine.DrawTrackingRect(drawTrackingRect->value());
  engine.DrawNormalRect(drawNormalRect->value());
  engine.DrawIgnoreRect(drawIgnoreRect->value());
}
