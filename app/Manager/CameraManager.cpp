/*
 * Creates the camera manager, holds the shared instance, tears the manager down and hands out
 * copies of its state. Creation has two steps, construction and then binding to the player,
 * because the second needs an object already held by shared_ptr. Teardown runs from the sources to
 * the consumers: the direction poll, the capture session, then the vision services. The read-outs
 * take the state lock for each field, so two calls in a row may see different states.
 */
#include "Manager/CameraManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "Manager/PlayerManager.h"

// The manager's life (the shared instance, construction, release) and its read-outs. Its other
// jobs stand in files of their own: CameraManagerConnection.cpp (search, connection,
// preparation), CameraManagerFrames.cpp (the frame road from the camera or a file),
// CameraManagerSettings.cpp (settings, switches and camera commands) and CameraManagerDoa.cpp
// (the direction-of-arrival poll).

namespace {

// Guards the pointer only. Callers of shared() get their own reference, so replacing the instance
// does not destroy a manager still in use.
std::mutex g_sharedMutex;
std::shared_ptr<CameraManager> g_shared;

}  // namespace

std::shared_ptr<CameraManager> CameraManager::create(Dependencies dependencies) {
  // The constructor is private, which rules out make_shared. Closures bound inside it would get an
  // empty weak pointer, since weak_from_this works only once a shared_ptr owns the object.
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

// The main queue, tick source and scheduler are dereferenced here and must not be null. Members
// are initialised in declaration order: the observables still read d, detectEvent even calling its
// clock, before deps_ takes it over, and the usage monitor then reads deps_. Moving deps_ ahead of
// the observables would break this.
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
  // detectEvent got its starting time before this default exists, so its initialiser repeats the
  // same fallback.
  if (!deps_.wallMilliseconds) {
    deps_.wallMilliseconds = [] {
      return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
  }
}

CameraManager::~CameraManager() {
  {
    // Both steps happen under the lock that scheduleDoaPoll requires, so no new poll can be set
    // between them.
    std::lock_guard lock(doaMutex_);
    doaPolling_ = false;
    checkDoaTimer_.cancel();
  }
  // The session delivers frames to this object from its own thread, so it stops before the vision
  // services are taken away.
  if (videoSession_) videoSession_->stop();
  videoSession_.reset();
  std::shared_ptr<IVisionService> engine;
  std::map<std::uint64_t, std::shared_ptr<IVisionService>> retiring;
  {
    // The lock covers only the moves. The release calls run outside it, so one that waits for
    // another thread needing engineMutex_ cannot deadlock.
    std::lock_guard lock(engineMutex_);
    engine = std::move(manager_);
    retiring = std::move(retiring_);
  }
  if (engine) engine->releaseKetrelInst();
  // Replaced services that were kept until their frame completed are released here as well.
  for (auto& [generation, old] : retiring) old->releaseKetrelInst();
}

// ---------------------------------------------------------------------------------------------
// Read-outs

CameraFormat CameraManager::cameraFormat() const { return locked(cameraFormat_); }
bool CameraManager::is360Camera() const { return locked(is360Camera_); }
ControlResolution CameraManager::controlResolution() const { return locked(controlResolution_); }
Projection CameraManager::projection() const { return locked(projection_); }
std::optional<CaptureFormat> CameraManager::deviceFormat() const { return locked(deviceFormat_); }
std::optional<CaptureDevice> CameraManager::currentDevice() const { return locked(currentDevice_); }
RangedControl CameraManager::brightness() const { return locked(brightness_); }
RangedControl CameraManager::contrast() const { return locked(contrast_); }
RangedControl CameraManager::saturation() const { return locked(saturation_); }
RangedControl CameraManager::sharpness() const { return locked(sharpness_); }
RangedControl CameraManager::nr() const { return locked(nr_); }
void CameraManager::setNrValue(float fraction) {
  // clamp would pass a NaN through, because its comparisons are all false. Infinities are dropped
  // too, not cut to a limit, while 1.4 is stored as 1 and -0.2 as 0.
  if (!std::isfinite(fraction)) return;
  std::lock_guard lock(stateMutex_);
  nr_.value = std::clamp(fraction, 0.0f, 1.0f);
}
RangedControl CameraManager::gamma() const { return locked(gamma_); }
Flicker CameraManager::flicker() const { return locked(flicker_); }
