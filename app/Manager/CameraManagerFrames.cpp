/*
 * Carries frames from the camera or a file to the preview and the vision service, and the
 * service's layouts back to the registered handlers. Camera frames are thinned first, file frames
 * are not; both end in processFrame, which lets one frame at a time into the service until
 * onFrameProcessed frees the slot. engineMutex_ guards that slot together with the service pointer
 * and its generation. When a file is ready it takes the camera's place, and the camera is
 * connected again when the file goes away.
 */
#include "Manager/CameraManager.h"

#include <filesystem>

#include "Manager/LogText.h"
#include "Manager/PlayerManager.h"

namespace {

// The largest side the vision service takes.
constexpr double IKetrelServiceManage_kMaxSide = 16384;

void AppendRecords(const LayoutResult& layout, LayoutResult::List list, bool thumbnail,
                   std::vector<KetrelRoiPair>& into) {
  for (const RoiPairRecord& record : layout.pairs(list)) {
    into.push_back(layout.roiPair(record));
    if (thumbnail) into.back().set_isThumbnail(true);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Frames

void CameraManager::didOutput(const std::shared_ptr<PixelBuffer>& frame, std::chrono::microseconds) {
  if (!frame) return;
  const int level = usageMonitor_.qosLevel();
  auto engine = currentEngine();
  const bool accumulateOn = engine && engine->GetAccumulateDetectionStatus();
  const FrameThinning::Decision decision = thinning_.onFrame(level, accumulateOn);
  // Applied before the drop test, so the change reaches the service even when this frame is
  // thinned out.
  if (decision.setAccumulateDetection && engine) engine->EnableAccumulateDetection(*decision.setAccumulateDetection);
  if (decision.drop) return;
  effectFrames_.setPixelBuffer(frame);
  // The preview is served before processFrame, so it still gets a frame that a busy service turns
  // away.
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
  // Counted before the test for a free slot: a slow service lowers ketrelFPS but not FPS, and does
  // not look like a silent camera to the watchdog.
  ++inputFPSSum_;
  lastFrameTime_ = deps_.scheduler->clock().Now().count();
  std::shared_ptr<IVisionService> engine;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(engineMutex_);
    engine = manager_;
    if (!engine) return;
    // Applies a pending output size once, ahead of the frame. The flag is cleared before the sizes
    // are read, so a change made meanwhile raises it again for the next frame.
    if (resolutionChange_.exchange(false)) {
      engine->reset(static_cast<double>(outputWidth_.load()), static_cast<double>(outputHeight_.load()));
    }
    // Repeats the size test because the setup may have changed since the first one, and also stops
    // the frames that passed it with a setup width of 0.
    if (frame->width() != setupWidth_ || frame->height() != setupHeight_) return;  // not set up yet
    // Frames that arrive while one is being processed are dropped, not queued, so the service
    // always works on a recent picture.
    if (renderTaken_) return;
    renderTaken_ = true;
    generation = engineGeneration_;
  }
  std::weak_ptr<CameraManager> self = weak();
  // Called without the lock, since the completion takes engineMutex_ itself and might come before
  // this call returns.
  engine->imageProcessWithPixelBuffer(frame, [self, generation] {
    if (auto manager = self.lock()) manager->onFrameProcessed(generation);
  });
}

void CameraManager::onFrameProcessed(std::uint64_t generation) {
  std::shared_ptr<IVisionService> retired;
  {
    std::lock_guard lock(engineMutex_);
    // A completion from a replaced service must not free the slot, which by now belongs to the new
    // service's frame. It only collects the parked service, to be released outside the lock.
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
    // The exchange lets only the first processed frame after the flag was set start a detection;
    // with the setting off, the flag is used up all the same.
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
  // The order of the calls is the order in the list: the pairs of kMain1 come first, then those of
  // kMain2 and kMain3 marked as thumbnails.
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
  // Raised after both sizes are stored, so processFrame cannot see the flag and still read the old
  // ones.
  resolutionChange_ = true;
}

OutputResolution CameraManager::outputResolution() const { return {outputWidth_.load(), outputHeight_.load()}; }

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
  // Stops the camera and brings in a fresh service, so that no setup from the camera carries over
  // to the file.
  disconnectCamera();
  // Tested before the casts to 16 bits: a side of up to 16384 fits them, one of 70000 would not.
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
  // No field of view is reported for a file, so a width of exactly 4992 is what marks it as a 360
  // picture.
  auto engine = setupEngine(width, height, width == 4992);
  if (!engine) return;
  firstFrame_ = true;
  engine->EnableBeamforming(true);
  engine->enableSmallVideoWindow(true);
  bindCameraObservers();
  loadConfig();
}

// Returns null without touching the service when no face folder is given; both callers then skip
// the rest of their setup.
std::shared_ptr<IVisionService> CameraManager::setupEngine(std::uint16_t width, std::uint16_t height, bool is360) {
  if (!deps_.faceFolder) return nullptr;
  std::error_code ignored;
  std::filesystem::create_directories(*deps_.faceFolder, ignored);
  const std::string dbPath = deps_.faceFolder->string() + "/";
  auto engine = manager();
  const OutputResolution output = outputResolution();
  const ControlResolution control = controlResolution();
  engine->setup(width, height, static_cast<double>(output.width), static_cast<double>(output.height), control.width,
                control.height, width, height, is360, dbPath.c_str());
  // Stored only after setup() has returned, because a matching size is what lets processFrame pass
  // frames on.
  setupWidth_ = width;
  setupHeight_ = height;
  // Allows one new warning about frames of a wrong size for this setup.
  wrongSizeLogged_ = false;
  return engine;
}
