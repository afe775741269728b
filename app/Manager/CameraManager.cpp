#include "Manager/CameraManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "Extensions/StringExtension.h"
#include "Manager/EngineSettingConversion.h"
#include "Manager/PlayerManager.h"

using namespace std::chrono_literals;

namespace {

// The largest side the vision service takes.
constexpr double IKetrelServiceManage_kMaxSide = 16384;

std::mutex g_sharedMutex;
std::shared_ptr<CameraManager> g_shared;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool ContainsCaseInsensitive(const std::string& text, const std::string& part) {
  return Lower(text).find(Lower(part)) != std::string::npos;
}

std::string Hex4(std::int64_t id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%04llx", static_cast<unsigned long long>(id));
  return text;
}

// The platform's default text form of a double: 3840 is "3840.0".
std::string DoubleText(double value) {
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<long long>(value)) + ".0";
  }
  std::ostringstream out;
  out << value;
  return out.str();
}

const char* BoolText(bool value) { return value ? "true" : "false"; }

std::string ErrorDescription(const HelperError& error) {
  auto it = error.userInfo.find("NSLocalizedDescription");
  if (it != error.userInfo.end()) return it->second;
  std::string text = "The operation couldn't be completed. (" + error.domain + " error " + std::to_string(error.code) + ".)";
  return text;
}

void AppendRecords(const LayoutResult& layout, LayoutResult::List list, bool thumbnail,
                   std::vector<KetrelRoiPair>& into) {
  for (const RoiPairRecord& record : layout.pairs(list)) {
    into.push_back(layout.roiPair(record));
    if (thumbnail) into.back().set_isThumbnail(true);
  }
}

}  // namespace

std::shared_ptr<CameraManager> CameraManager::create(Dependencies dependencies) {
  std::shared_ptr<CameraManager> manager(new CameraManager(std::move(dependencies)));
  manager->bindPlayerObservers();
  return manager;
}

std::shared_ptr<CameraManager> CameraManager::shared() {
  std::lock_guard lock(g_sharedMutex);
  return g_shared;
}

void CameraManager::setShared(std::shared_ptr<CameraManager> manager) {
  std::lock_guard lock(g_sharedMutex);
  g_shared = std::move(manager);
}

CameraManager::CameraManager(Dependencies d)
    : currentDeviceName(Observable<std::string>::create(*d.mainQueue, "")),
      cameraDevices(Observable<std::vector<CaptureDevice>>::create(*d.mainQueue, {})),
      inReading(Observable<bool>::create(*d.mainQueue, false)),
      connectMode(Observable<ConnectMode>::create(*d.mainQueue, ConnectMode::searching)),
      FPS(Observable<std::int64_t>::create(*d.mainQueue, 0)),
      ketrelFPS(Observable<std::int64_t>::create(*d.mainQueue, 0)),
      drawNormalRect(Observable<bool>::create(*d.mainQueue, true)),
      drawTrackingRect(Observable<bool>::create(*d.mainQueue, true)),
      drawIgnoreRect(Observable<bool>::create(*d.mainQueue, true)),
      verticalFov(Observable<VerticalFovMode>::create(*d.mainQueue, VerticalFovMode::mid)),
      isSpeakerConnect(Observable<bool>::create(*d.mainQueue, false)),
      displayMode(Observable<Display>::create(*d.mainQueue, Display::compose)),
      detectEvent(Observable<double>::create(
          *d.mainQueue, d.wallMilliseconds ? d.wallMilliseconds()
                                           : std::chrono::duration<double, std::milli>(
                                                 std::chrono::system_clock::now().time_since_epoch())
                                                 .count())),
      isAutoDetect(Observable<bool>::create(*d.mainQueue, false)),
      isAutoTracking(Observable<bool>::create(*d.mainQueue, false)),
      isFaceAutoDetect(Observable<bool>::create(*d.mainQueue, false)),
      isFaceAutoTracking(Observable<bool>::create(*d.mainQueue, false)),
      deps_(std::move(d)),
      usageMonitor_(*deps_.cpuTicks, *deps_.scheduler, deps_.cpuCount != 0 ? deps_.cpuCount : ConfiguredCpuCount()),
      uvcQueue_([this](const UVCEvent& event, std::function<void()> done) { runUVCEvent(event, std::move(done)); }) {
  if (deps_.doaScheduler == nullptr) deps_.doaScheduler = deps_.scheduler;
  if (!deps_.wallMilliseconds) {
    deps_.wallMilliseconds = [] {
      return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
  }
}

CameraManager::~CameraManager() {
  {
    std::lock_guard lock(doaMutex_);
    doaPolling_ = false;
    checkDoaTimer_.cancel();
  }
  if (videoSession_) videoSession_->stop();
  videoSession_.reset();
  std::shared_ptr<IVisionService> engine;
  std::map<std::uint64_t, std::shared_ptr<IVisionService>> retiring;
  {
    std::lock_guard lock(engineMutex_);
    engine = std::move(manager_);
    retiring = std::move(retiring_);
  }
  if (engine) engine->releaseKetrelInst();
  for (auto& [generation, old] : retiring) old->releaseKetrelInst();
}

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
  manager();
  // The old session goes first: a V4L2 device held by it would refuse the new one (EBUSY).
  if (videoSession_) videoSession_->stop();
  videoSession_.reset();
  videoSession_ = deps_.capture->createSession();
  if (!isReconnect_) connectMode->setValue(ConnectMode::searching);
  searchRetry_.cancel();
  const std::uint64_t search = ++search_;
  std::weak_ptr<CameraManager> self = weak();
  if (isReconnect_) {
    // One attempt, on the main queue.
    deps_.mainQueue->Post([self, search] {
      auto manager = self.lock();
      if (!manager || manager->search_ != search) return;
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

void CameraManager::searchCamera(std::int64_t attempt, std::uint64_t search) {
  if (search_ != search) return;  // a newer connect took over
  std::weak_ptr<CameraManager> self = weak();
  if (auto device = findCamera()) {
    const bool failed = prepareCamera(*device);
    if (!failed) startCapture();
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
  isReconnect_ = false;
}

void CameraManager::disconnectCamera() {
  ++connection_;
  connectedDelay_.cancel();
  config().saveConfigFile();
  stopDoa();
  if (videoSession_ && videoSession_->isRunning()) videoSession_->stop();
  recreateEngine();
  checkConnectionTimer_.cancel();
  connectMode->setValue(ConnectMode::disconnected);
}

std::shared_ptr<IVisionService> CameraManager::createEngine() {
  std::shared_ptr<IVisionService> engine = deps_.makeVisionService();
  engine->initManager();
  addEngineObservers(*engine);
  return engine;
}

std::shared_ptr<IVisionService> CameraManager::currentEngine() const {
  std::lock_guard lock(engineMutex_);
  return manager_;
}

std::shared_ptr<IVisionService> CameraManager::manager() {
  {
    std::lock_guard lock(engineMutex_);
    if (manager_) return manager_;
  }
  auto engine = createEngine();
  std::lock_guard lock(engineMutex_);
  if (!manager_) {
    manager_ = engine;
    ++engineGeneration_;
    renderTaken_ = false;
  }
  return manager_;
}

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
  FPS->setValue(inputFPSSum_.exchange(0));
  ketrelFPS->setValue(outputFPSSum_);
  outputFPSSum_ = 0;
  const std::int64_t last = lastFrameTime_;
  if (last < 0) return;
  const double gapSeconds = static_cast<double>(deps_.scheduler->clock().Now().count() - last) / 1e6;
  if (delayTimeOfLastFrame_ < gapSeconds * 1000) {
    delayTimeOfLastFrame_ = gapSeconds * 1000;
    log().info("delayTimeOfLastFrame: " + DoubleText(delayTimeOfLastFrame_) + " ms");
  }
  if (gapSeconds <= 3) {
    retryCount_ = 0;
    return;
  }
  if (retryCount_ >= 1) {
    log().error("Disconnected!!");
    disconnectCamera();
    return;
  }
  ++retryCount_;
  log().warning("Retry Connection !!");
  checkConnectionTimer_.cancel();
  isReconnect_ = true;
  connectCamera();
}

// ---------------------------------------------------------------------------------------------
// Preparation

bool CameraManager::prepareCamera(const CaptureDevice& device) {
  bool failed = false;
  log().info("Prepare camera device localized name: " + device.localizedName);
  currentDeviceName->setValue(device.localizedName);
  {
    std::lock_guard lock(stateMutex_);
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
    if (ids != nullptr && (ids->vendor < 0 || ids->vendor > 0xFFFF || ids->product < 0 || ids->product > 0xFFFF)) {
      parsed = HelperError{"CameraManager", 20, {{"NSLocalizedDescription", "USB ids do not fit 16 bits: " + device.modelID}}};
      ids = nullptr;
    }
    if (ids == nullptr) {
      failed = true;
      log().error("Prepare uvc error:" + ErrorDescription(std::get<HelperError>(parsed)));
    } else {
      const auto vid = static_cast<std::uint16_t>(ids->vendor), pid = static_cast<std::uint16_t>(ids->product);
      if (device.sysfsPath.empty()) {
        deps_.usb->openUSBFromVID(vid, pid);
      } else {
        deps_.usb->openUSBAtPath(vid, pid, device.sysfsPath);
      }
      updateCameraFunction();
      std::vector<CaptureFormatDescription> formats;
      for (const CaptureFormat& f : device.formats) formats.push_back({f.name, f.width, f.height});
      bool formatFailed = false;
      std::weak_ptr<CameraManager> self = weak();
      deps_.usb->getCameraFormat(formats, [&, self](CameraFormat format, std::optional<std::size_t> index) {
        auto manager = self.lock();
        if (!manager) return;
        manager->applyCameraFormat(format, index);
        if (!index) formatFailed = true;
      });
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
  if (videoSession_) videoSession_->setDelegate(this);
  log().info(std::string("Prepare camera success: ") + (failed ? "false" : "true"));
  return failed;
}

void CameraManager::applyCameraFormat(CameraFormat format, std::optional<std::size_t> formatIndex) {
  CameraFormat chosen = format;
  if (format.width == 0 || format.height == 0) chosen = {1280, 720, 0, 0, false};
  std::optional<CaptureFormat> deviceFormat;
  std::optional<CaptureDevice> device;
  {
    std::lock_guard lock(stateMutex_);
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
  logCameraInfo();
  if (!deps_.faceFolder) return;
  std::error_code ignored;
  std::filesystem::create_directories(*deps_.faceFolder, ignored);
  const std::string dbPath = deps_.faceFolder->string() + "/";
  auto engine = manager();
  const OutputResolution output = outputResolution();
  const ControlResolution control = controlResolution();
  engine->setup(chosen.width, chosen.height, static_cast<double>(output.width), static_cast<double>(output.height),
                control.width, control.height, chosen.width, chosen.height, is360Camera(), dbPath.c_str());
  setupWidth_ = chosen.width;
  setupHeight_ = chosen.height;
  wrongSizeLogged_ = false;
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
  engine.DrawTrackingRect(drawTrackingRect->value());
  engine.DrawNormalRect(drawNormalRect->value());
  engine.DrawIgnoreRect(drawIgnoreRect->value());
}

// ---------------------------------------------------------------------------------------------
// Frames

void CameraManager::didOutput(const std::shared_ptr<PixelBuffer>& frame, std::chrono::microseconds) {
  if (!frame) return;
  const int level = usageMonitor_.qosLevel();
  auto engine = currentEngine();
  const bool accumulateOn = engine && engine->GetAccumulateDetectionStatus();
  const FrameThinning::Decision decision = thinning_.onFrame(level, accumulateOn);
  if (decision.setAccumulateDetection && engine) engine->EnableAccumulateDetection(*decision.setAccumulateDetection);
  if (decision.drop) return;
  effectFrames_.setPixelBuffer(frame);
  effectFrames_.notifySubscribers();
  processFrame(frame);
}

void CameraManager::didDrop() {
  const std::uint64_t dropped = videoSession_ ? videoSession_->droppedFrames() : 0;
  log().verbose("Drop Buff: frame dropped by the capture output (" + std::to_string(dropped) + " so far)");
}

void CameraManager::didStop(int error) {
  log().warning("capture stopped: error " + std::to_string(error));
}

void CameraManager::processFrame(const std::shared_ptr<PixelBuffer>& frame) {
  // A frame of another size than the service was set up for would be refused or overrun it: it
  // is not a frame of this camera's stream, so neither the rate nor the watchdog counts it.
  const int width = setupWidth_, height = setupHeight_;
  if (width > 0 && (frame->width() != width || frame->height() != height)) {
    if (!wrongSizeLogged_.exchange(true)) {
      log().warning("Dropped frames of " + std::to_string(frame->width()) + " x " + std::to_string(frame->height()) +
                    ": the vision service takes " + std::to_string(width) + " x " + std::to_string(height));
    }
    return;
  }
  ++inputFPSSum_;
  lastFrameTime_ = deps_.scheduler->clock().Now().count();
  std::shared_ptr<IVisionService> engine;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(engineMutex_);
    engine = manager_;
    if (!engine) return;
    if (resolutionChange_.exchange(false)) {
      engine->reset(static_cast<double>(outputWidth_.load()), static_cast<double>(outputHeight_.load()));
    }
    if (frame->width() != setupWidth_ || frame->height() != setupHeight_) return;  // not set up yet
    if (renderTaken_) return;
    renderTaken_ = true;
    generation = engineGeneration_;
  }
  std::weak_ptr<CameraManager> self = weak();
  engine->imageProcessWithPixelBuffer(frame, [self, generation] {
    if (auto manager = self.lock()) manager->onFrameProcessed(generation);
  });
}

void CameraManager::onFrameProcessed(std::uint64_t generation) {
  std::shared_ptr<IVisionService> retired;
  {
    std::lock_guard lock(engineMutex_);
    if (generation != engineGeneration_) {
      auto it = retiring_.find(generation);
      if (it != retiring_.end()) {
        retired = std::move(it->second);
        retiring_.erase(it);
      }
    } else {
      renderTaken_ = false;
    }
  }
  if (retired) {
    retired->releaseKetrelInst();
    return;
  }
  ++outputFPSSum_;
  std::weak_ptr<CameraManager> self = weak();
  deps_.mainQueue->Post([self] {
    auto manager = self.lock();
    if (!manager) return;
    if (manager->firstFrame_.exchange(false) && manager->config().enableNewDetectLayout) {
      manager->manager()->detectOnce();
    }
  });
}

void CameraManager::onDetect() { detectEvent->setValue(deps_.wallMilliseconds()); }

void CameraManager::onDetectOnceFinished() {
  std::weak_ptr<CameraManager> self = weak();
  deps_.mainQueue->Post([self] {
    auto manager = self.lock();
    if (manager && manager->isFaceAutoDetect->value()) manager->isFaceAutoDetect->setValue(false);
  });
}

void CameraManager::onLayoutUpdate(const LayoutResult& layout) {
  std::vector<KetrelRoiPair> mainList, smallList;
  AppendRecords(layout, LayoutResult::kMain1, false, mainList);
  AppendRecords(layout, LayoutResult::kMain2, true, mainList);
  AppendRecords(layout, LayoutResult::kMain3, true, mainList);
  AppendRecords(layout, LayoutResult::kSmall1, false, smallList);
  AppendRecords(layout, LayoutResult::kSmall3, false, smallList);
  for (const auto& [name, handler] : roiDic_) {
    if (handler) handler(mainList, smallList);
  }
}

void CameraManager::setOutputResolution(std::int64_t width, std::int64_t height) {
  outputWidth_ = width;
  outputHeight_ = height;
  resolutionChange_ = true;
}

OutputResolution CameraManager::outputResolution() const { return {outputWidth_.load(), outputHeight_.load()}; }

// ---------------------------------------------------------------------------------------------
// Settings and switches

void CameraManager::loadConfig() {
  log().debug("");
  auto engine = manager();
  const ConfigManager& c = config();
  EngineSettingConversion to([this](const std::string& line) { log().warning(line); });
  engine->SetVoiceAngleOffset(to.toInt32(c.doaOffset, "DOA_offset"));
  engine->SetStableROITolerance(to.toInt32(c.stableRoiMin, "stable_roi_min"), to.toInt32(c.stableRoiMax, "stable_roi_max"));
  engine->SetBeamformingHightlightTime(to.toInt32(c.beamformingLastingMs, "beamforming_lasting_ms"));
  engine->SetSpeakerClearTime(to.toInt32(c.speakerLastingMs, "speaker_lasting_ms"));
  engine->SetMinRectSideLength(to.toInt32(c.minRectSideLength, "min_rect_side_length"));
  engine->SetFocusModeROIExtendPixel(to.toUInt32(c.autoFitRectWidthPixels, "auto_fit_rect_width_pixels"));
  engine->SetAngleTolerance(to.toInt32(c.beamformingTolerance, "beamforming_tolerance"));
  engine->SetDetectResultOverlappingThreshold(to.toFloat(c.detectOverlapRatio, "detect_overlap_ratio"));
  engine->SetDetectRectDirtyThreshold(c.enableNewDetectLayout ? 1 : to.toInt32(c.detectRemoveThreshold, "detect_remove_threshold"));
  engine->SetPIPEnlargeScaleLimit(to.toFloat(c.maxStretchRatio, "max_stretch_ratio"));
  engine->SetMaxGridCount(to.toInt32(c.gridModeMaxCount, "grid_mode_max_count"));
  engine->SetTrackerType(c.defaultTrackType);
  engine->SetFaceEnlargeRatio(c.faceEnlargeRatio);
  engine->SetDetectConfThreshold(to.toFloat(c.detectConfThreshold, "detect_conf_threshold"));
  engine->SetVideoPanWeight(to.toFloat(c.videoPanWeight, "video_pan_weight"));
  engine->SetTransitionFrameCount(to.toInt32(c.transitionFrameCount, "transition_frame_count"));
  engine->EnableROIAutoMerge(c.gridModeRoiMerge);
  engine->SetPIPSmallWindowSize(c.presentationModePresenterSizeLevel);
  engine->SetMinSrcHeightScale(to.toFloat(c.minSrcHeightScale, "min_src_height_scale"));

  isAutoDetect->setValue(c.defaultAutoDetect);
  if (auto tracking = deps_.userDefaults->Bool("AutoTracking")) isAutoTracking->setValue(*tracking);
  if (auto tracking = deps_.userDefaults->Bool("FaceAutoTracking")) isFaceAutoTracking->setValue(*tracking);

  detectInterval_ = c.detectInterval;
  engine->enableAutoDetect(isAutoDetect->value(), to.toInt32(detectInterval_, "detect_interval"));

  const CameraFormat format = cameraFormat();
  auto place = [&](const std::vector<FocusRect>& list) {
    // Without a custom configuration the list is empty: the default rectangle stands in.
    const FocusRect fractions = list.empty() ? FocusRect::defaultRect() : list.front();
    return RectFromFractions(fractions, format.width, format.height, focusRectAspectRatio);
  };
  const PixelRect focus = place(c.manualFocusRect);
  engine->SetManualFocusRectInitPlace(focus.x, focus.y, focus.width, focus.height);
  const PixelRect present = place(c.presentRect);
  engine->SetPresentRectInitPlace(present.x, present.y, present.width, present.height);
}

void CameraManager::sendOutlineFlags(bool fromObservables) {
  auto engine = manager();
  engine->DrawNormalRect(fromObservables && drawNormalRect->value());
  engine->DrawIgnoreRect(fromObservables && drawIgnoreRect->value());
  engine->DrawTrackingRect(fromObservables && drawTrackingRect->value());
}

void CameraManager::setDisplayMode(Display mode) {
  log().info("change DisplayMode to: " + std::string(DisplayName(mode)));
  auto engine = manager();
  const int raw = static_cast<int>(mode);
  config().defaultDisplayMode = raw - 10;
  std::optional<std::int64_t> displayId = raw, fitMode;
  bool autoDetect = isAutoDetect->value();
  bool outlines = true;
  switch (mode) {
    case Display::focus:
      fitMode = 10;
      autoDetect = false;
      outlines = false;
      break;
    case Display::speaker: config().isSingleSpeakerMode = false; break;
    case Display::singleSpeaker: config().isSingleSpeakerMode = true; break;
    case Display::topDown: outlines = false; break;
    case Display::bodyFit:
      displayId = 11;
      fitMode = 12;
      break;
    case Display::audioFit:
      displayId = 11;
      fitMode = 11;
      break;
    default: break;
  }
  engine->setDisplayMode(*displayId);
  if (fitMode) engine->setFitMode(*fitMode);
  EngineSettingConversion to([this](const std::string& line) { log().warning(line); });
  engine->enableAutoDetect(autoDetect, to.toInt32(detectInterval_, "detect_interval"));
  sendOutlineFlags(outlines);
  callDisplayModeObservers();
}

void CameraManager::isAutoDetectChanged(bool value) {
  setAutoDetect(value);
  setAutoTracking(value && isAutoTracking->value());
}

void CameraManager::setAutoDetect(bool value) {
  log().info(std::string("change isAutoDetect to: ") + BoolText(value));
  // The settings belong to the main thread, which may be saving them while a first connection
  // runs this on the search's queue.
  std::weak_ptr<CameraManager> self = weak();
  deps_.mainQueue->Post([self, value] {
    if (auto manager = self.lock()) manager->config().defaultAutoDetect = value;
  });
  EngineSettingConversion to([this](const std::string& line) { log().warning(line); });
  manager()->enableAutoDetect(value, to.toInt32(detectInterval_, "detect_interval"));
  if (deps_.menu) {
    CameraMenu* menu = deps_.menu;
    deps_.mainQueue->Post([menu, value] { menu->setAutoDetectOn(value); });
  }
}

void CameraManager::isAutoTrackingChanged(bool value) {
  deps_.userDefaults->SetBool("AutoTracking", value);
  setAutoTracking(value && isAutoDetect->value());
}

void CameraManager::setAutoTracking(bool value) {
  log().info(std::string("change isAutoTracking to: ") + BoolText(value));
  if (value) {
    manager()->EnableAutoDetectTracking();
  } else {
    manager()->DisableAutoDetectTracking();
  }
}

void CameraManager::isFaceAutoDetectChanged(bool value) {
  if (config().enableNewDetectLayout) setFaceAutoDetect(value);
}

void CameraManager::setFaceAutoDetect(bool value) {
  log().info(std::string("change isFaceAutoDetect to: ") + BoolText(value));
  if (value) manager()->detectOnce();
}

void CameraManager::isFaceAutoTrackingChanged(bool value) {
  if (!config().enableNewDetectLayout) return;
  deps_.userDefaults->SetBool("FaceAutoTracking", value);
  setFaceAutoTracking(value);
}

void CameraManager::setFaceAutoTracking(bool value) {
  log().info(std::string("change isFaceAutoTracking to: ") + BoolText(value));
  if (deps_.menu) {
    CameraMenu* menu = deps_.menu;
    deps_.mainQueue->Post([menu, value] {
      menu->setDetectOnceEnabled(!value);
      menu->setAutoTrackOn(value);
    });
  }
  isAutoDetect->setValue(value);
  isAutoTracking->setValue(value);
}

void CameraManager::verticalFovChanged(VerticalFovMode mode) {
  deps_.userDefaults->SetValue("VerticalFov", static_cast<int>(mode));
  std::int64_t value = config().fov2Value;
  if (mode == VerticalFovMode::top) value = config().fov1Value;
  if (mode == VerticalFovMode::down) value = config().fov3Value;
  enqueueUVCEvent(UVCMode::fov, static_cast<float>(value));
}

void CameraManager::callDisplayModeObservers() {
  for (const auto& [name, handler] : didSetDisplayModeDic_) {
    if (handler) handler();
  }
}

// ---------------------------------------------------------------------------------------------
// Camera control commands

void CameraManager::enqueueUVCEvent(UVCMode mode, float value) { uvcQueue_.enqueueUVCEvent(mode, value); }

void CameraManager::checkUVCQueue() { uvcQueue_.checkUVCQueue(); }

void CameraManager::runUVCEvent(const UVCEvent& event, std::function<void()> done) {
  std::weak_ptr<CameraManager> self = weak();
  USBManager& usb = *deps_.usb;
  auto imageControl = [&](const char* name, auto set) {
    log().info(std::string("[UVC] ") + name + ":" + DoubleText(event.value));
    const UVCMode mode = event.mode;
    const float value = event.value;
    const std::string label = Lower(name);
    (usb.*set)(value, [self, mode, value, label, done](bool ok) {
      auto manager = self.lock();
      if (manager) {
        if (ok) {
          manager->log().info("[UVC] Set " + label + " success");
          manager->storeControl(mode, value);
        } else {
          manager->log().info("[UVC] Set " + label + " fail");
        }
      }
      done();
    });
  };
  switch (event.mode) {
    case UVCMode::check_doa:
      usb.getDoaFormat([self, done](DoaFormat answer) {
        if (auto manager = self.lock()) manager->onCheckDoa(answer);
        done();
      });
      return;
    case UVCMode::doa:
      usb.getDoaFormat([self, done](DoaFormat answer) {
        if (auto manager = self.lock()) manager->handleDoaAngle(answer.angle, answer.valid);
        done();
      });
      return;
    case UVCMode::brightness: {
      const ControlRange range = usb.brightness();
      std::printf("max:%d min:%d cur:%d\n", range.max, range.min, range.cur);
      imageControl("Brightness", &USBManager::setBrightness);
      return;
    }
    case UVCMode::contrast: imageControl("Contrast", &USBManager::setContrast); return;
    case UVCMode::saturation: imageControl("Saturation", &USBManager::setSaturation); return;
    case UVCMode::sharpness: imageControl("Sharpness", &USBManager::setSharpness); return;
    case UVCMode::gamma: imageControl("Gamma", &USBManager::setGamma); return;
    case UVCMode::flicker: {
      log().info("[UVC] Flicker:" + DoubleText(event.value));
      const float value = event.value;
      usb.setFlicker(static_cast<int>(value), [self, value, done](bool ok) {
        if (auto manager = self.lock()) {
          if (ok) {
            manager->log().info("[UVC] Set flicker success");
            manager->storeControl(UVCMode::flicker, value);
          } else {
            manager->log().info("[UVC] Set flicker fail");
          }
        }
        done();
      });
      return;
    }
    case UVCMode::fov: {
      log().info("[UVC] Vertical Fov:" + DoubleText(event.value));
      usb.setVerticalFov(static_cast<int>(event.value), [self, done](bool ok) {
        done();
        if (auto manager = self.lock()) {
          manager->log().info(ok ? "[UVC] Set vertical Fov success" : "[UVC] Set vertical Fov fail");
        }
      });
      return;
    }
    case UVCMode::none: break;
  }
  done();
}

void CameraManager::storeControl(UVCMode mode, float value) {
  std::lock_guard lock(stateMutex_);
  switch (mode) {
    case UVCMode::brightness: brightness_.value = value; break;
    case UVCMode::contrast: contrast_.value = value; break;
    case UVCMode::saturation: saturation_.value = value; break;
    case UVCMode::sharpness: sharpness_.value = value; break;
    case UVCMode::gamma: gamma_.value = value; break;
    case UVCMode::flicker: flicker_.value = FlickerModeFrom(value); break;
    default: break;
  }
}

void CameraManager::onCheckDoa(DoaFormat answer) {
  if (deps_.respeaker != nullptr && deps_.respeaker->checkRespeaker()) {
    log().info("[DOA] Use respeaker");
    setSpeakerConnected(true, false);
  } else if (answer.type == 1) {
    log().info("[DOA] No DOA Devicer");
    setSpeakerConnected(false, false);
  } else {
    log().info("[DOA] Use UART");
    handleDoaAngle(answer.angle, answer.valid);
    setSpeakerConnected(true, true);
  }
}

// ---------------------------------------------------------------------------------------------
// Direction of arrival

void CameraManager::setSpeakerConnected(bool connected, bool useUart) {
  isSpeakerConnect->setValue(connected);
  manager()->EnableBeamforming(connected);
  if (!connected) return;
  const std::uint64_t connection = connection_;
  std::weak_ptr<CameraManager> self = weak();
  doaStartDelay_ = deps_.scheduler->scheduleAfter(150ms, [self, connection, useUart, this] {
    if (!self.lock()) return;
    deps_.mainQueue->Post([self, connection, useUart] {
      auto manager = self.lock();
      // A disconnect in the meantime must not start polling a camera that is gone.
      if (manager && manager->connection_ == connection) manager->startDoaTimer(useUart);
    });
  });
}

void CameraManager::startDoaTimer(bool useUart) {
  std::lock_guard lock(doaMutex_);
  if (doaPolling_) return;
  doaPolling_ = true;
  doaUseUart_ = useUart;
  ++doaGeneration_;
  scheduleDoaPoll(0us);
}

void CameraManager::scheduleDoaPoll(std::chrono::microseconds delay) {
  // One poll at a time: the next is set when the last has ended, a period after it began (at
  // once when it took longer), so a read that stalls leaves no queue of polls behind it.
  std::weak_ptr<CameraManager> self = weak();
  const std::uint64_t generation = doaGeneration_;
  const bool useUart = doaUseUart_;
  checkDoaTimer_ = deps_.doaScheduler->scheduleAfter(delay, [self, generation, useUart] {
    auto manager = self.lock();
    if (!manager) return;
    const Clock& clock = manager->deps_.doaScheduler->clock();
    const auto began = clock.Now();
    manager->pollDoa(useUart);
    std::lock_guard lock(manager->doaMutex_);
    if (!manager->doaPolling_ || manager->doaGeneration_ != generation) return;
    const auto due = began + std::chrono::microseconds(kDoaPeriod) - clock.Now();
    manager->scheduleDoaPoll(std::max(due, std::chrono::microseconds{0}));
  });
}

bool CameraManager::frameInFlight() const {
  std::lock_guard lock(engineMutex_);
  return renderTaken_;
}

bool CameraManager::isDoaPolling() const {
  std::lock_guard lock(doaMutex_);
  return doaPolling_;
}

void CameraManager::pollDoa(bool useUart) {
  if (useUart) {
    std::weak_ptr<CameraManager> self = weak();
    deps_.mainQueue->Post([self] {
      if (auto manager = self.lock()) manager->enqueueUVCEvent(UVCMode::doa, 0);
    });
    return;
  }
  if (deps_.respeaker == nullptr) return;
  deps_.respeaker->getDoaAngleFormat([this](int voice, int angle) { handleDoaAngle(angle, voice != 0); });
}

void CameraManager::stopDoa() {
  isSpeakerConnect->setValue(false);
  doaStartDelay_.cancel();
  if (auto engine = currentEngine()) engine->EnableBeamforming(false);
  std::lock_guard lock(doaMutex_);
  doaPolling_ = false;
  checkDoaTimer_.cancel();
}

void CameraManager::handleDoaAngle(int angle, bool valid) {
  const DoaVoting::Settings settings{config().enableFlipDoa, config().enableStatisticsDoa,
                                     config().statisticsDoaThreshold};
  const DoaVoting::Angle result = doaVoting_.handle(angle, valid, settings);
  if (auto engine = currentEngine()) engine->setAngle(result.angle, result.enable ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Read-outs

CameraFormat CameraManager::cameraFormat() const {
  std::lock_guard lock(stateMutex_);
  return cameraFormat_;
}
bool CameraManager::is360Camera() const {
  std::lock_guard lock(stateMutex_);
  return is360Camera_;
}
ControlResolution CameraManager::controlResolution() const {
  std::lock_guard lock(stateMutex_);
  return controlResolution_;
}
Projection CameraManager::projection() const {
  std::lock_guard lock(stateMutex_);
  return projection_;
}
std::optional<CaptureFormat> CameraManager::deviceFormat() const {
  std::lock_guard lock(stateMutex_);
  return deviceFormat_;
}
std::optional<CaptureDevice> CameraManager::currentDevice() const {
  std::lock_guard lock(stateMutex_);
  return currentDevice_;
}
RangedControl CameraManager::brightness() const {
  std::lock_guard lock(stateMutex_);
  return brightness_;
}
RangedControl CameraManager::contrast() const {
  std::lock_guard lock(stateMutex_);
  return contrast_;
}
RangedControl CameraManager::saturation() const {
  std::lock_guard lock(stateMutex_);
  return saturation_;
}
RangedControl CameraManager::sharpness() const {
  std::lock_guard lock(stateMutex_);
  return sharpness_;
}
RangedControl CameraManager::nr() const {
  std::lock_guard lock(stateMutex_);
  return nr_;
}
void CameraManager::setNrValue(float fraction) {
  if (!std::isfinite(fraction)) return;
  std::lock_guard lock(stateMutex_);
  nr_.value = std::clamp(fraction, 0.0f, 1.0f);
}
RangedControl CameraManager::gamma() const {
  std::lock_guard lock(stateMutex_);
  return gamma_;
}
Flicker CameraManager::flicker() const {
  std::lock_guard lock(stateMutex_);
  return flicker_;
}

// ---------------------------------------------------------------------------------------------
// File source

void CameraManager::bindPlayerObservers() {
  if (deps_.player == nullptr) return;
  std::weak_ptr<CameraManager> self = weak();
  deps_.player->setOutputBuffer([self](const std::shared_ptr<PixelBuffer>& frame) {
    if (auto manager = self.lock()) manager->onPlayerFrame(frame);
  });
  deps_.player->setupComplete->addValueChanged([self](bool ready) {
    if (auto manager = self.lock()) manager->onPlayerSetupComplete(ready);
  });
}

void CameraManager::onPlayerFrame(const std::shared_ptr<PixelBuffer>& frame) {
  if (!frame) return;
  effectFrames_.setPixelBuffer(frame);
  effectFrames_.notifySubscribers();
  processFrame(frame);
}

void CameraManager::onPlayerSetupComplete(bool ready) {
  if (!ready) {
    // Only a file that had taken the camera's place gives it back; a failed open leaves the
    // running camera alone.
    if (!fileReplacedCamera_) {
      log().warning("file source not ready; the camera stays as it is");
      return;
    }
    fileReplacedCamera_ = false;
    connectMode->setValue(ConnectMode::disconnected);
    connectCamera();
    return;
  }
  const FrameSize size = deps_.player->frameSize();
  disconnectCamera();
  if (!(size.width >= 2 && size.height >= 2 && size.width <= IKetrelServiceManage_kMaxSide &&
        size.height <= IKetrelServiceManage_kMaxSide)) {
    log().error("file source size " + DoubleText(size.width) + " x " + DoubleText(size.height) + " cannot be processed");
    return;
  }
  fileReplacedCamera_ = true;
  const auto width = static_cast<std::uint16_t>(size.width), height = static_cast<std::uint16_t>(size.height);
  {
    std::lock_guard lock(stateMutex_);
    cameraFormat_ = {width, height, 0, 0, false};
    // The preview is laid out at the file's own shape, as a camera's is at the camera's.
    controlResolution_ = ControlResolutionFor(width, height);
  }
  connectMode->setValue(ConnectMode::connected);
  if (!deps_.faceFolder) return;
  std::error_code ignored;
  std::filesystem::create_directories(*deps_.faceFolder, ignored);
  const std::string dbPath = deps_.faceFolder->string() + "/";
  auto engine = manager();
  const OutputResolution output = outputResolution();
  const ControlResolution control = controlResolution();
  engine->setup(width, height, static_cast<double>(output.width), static_cast<double>(output.height), control.width,
                control.height, width, height, width == 4992, dbPath.c_str());
  setupWidth_ = width;
  setupHeight_ = height;
  wrongSizeLogged_ = false;
  firstFrame_ = true;
  engine->EnableBeamforming(true);
  engine->enableSmallVideoWindow(true);
  bindCameraObservers();
  loadConfig();
}
