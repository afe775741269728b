/*
 * Plays the camera side of a capture session from memory, with no device or thread of its own.
 * Each Session adds itself to the backend's sessions_ list when built and removes itself when
 * destroyed, so the backend must outlive its sessions. The backend reaches through that list to
 * find whom to deliver to or stop, and one mutex guards the list, the log and the sessions'
 * fields.
 */
#include "ScriptedCaptureBackend.h"

#include <algorithm>
#include <cstring>

class ScriptedCaptureBackend::Session final : public CaptureSession {
 public:
  explicit Session(ScriptedCaptureBackend& backend) : backend_(backend) {
    std::lock_guard lock(backend_.mutex_);
    backend_.sessions_.push_back(this);
    ++backend_.log_.sessionsAlive;
  }
  ~Session() override {
    std::lock_guard lock(backend_.mutex_);
    std::erase(backend_.sessions_, this);
    --backend_.log_.sessionsAlive;
  }

  bool open(const CaptureDevice& device, const CaptureFormat& format, std::string& error) override {
    std::lock_guard lock(backend_.mutex_);
    ++backend_.log_.opens;
    int failure = backend_.openError_;
    for (const Session* other : backend_.sessions_) {
      // path_ is set by a successful open and not cleared by stop(), so a device stays held until
      // its session is destroyed. EBUSY takes precedence over the scripted errno.
      if (other != this && other->path_ == device.path) failure = EBUSY;
    }
    if (failure != 0) {
      error = std::string("open: ") + std::strerror(failure);
      return false;
    }
    path_ = device.path;
    backend_.log_.lastOpenedPath = device.path;
    backend_.log_.lastFormat = format;
    return true;
  }
  void setDelegate(CaptureDelegate* delegate) override {
    std::lock_guard lock(backend_.mutex_);
    delegate_ = delegate;
  }
  bool start() override {
    std::lock_guard lock(backend_.mutex_);
    // An empty path means no open has succeeded yet.
    if (path_.empty()) return false;
    // Only a change of state is logged: two start() calls in a row count as one.
    if (!running_) ++backend_.log_.starts;
    running_ = true;
    return true;
  }
  void stop() override {
    std::lock_guard lock(backend_.mutex_);
    if (running_) ++backend_.log_.stops;
    running_ = false;
  }
  bool isRunning() const override {
    std::lock_guard lock(backend_.mutex_);
    return running_;
  }
  std::uint64_t droppedFrames() const override { return 0; }
  std::uint64_t corruptFrames() const override { return 0; }

  ScriptedCaptureBackend& backend_;
  std::string path_;
  CaptureDelegate* delegate_ = nullptr;
  bool running_ = false;
};

std::vector<CaptureDevice> ScriptedCaptureBackend::discoverDevices() {
  std::lock_guard lock(mutex_);
  return devices_;
}

std::unique_ptr<CaptureSession> ScriptedCaptureBackend::createSession() { return std::make_unique<Session>(*this); }

void ScriptedCaptureBackend::setDevices(std::vector<CaptureDevice> devices) {
  std::lock_guard lock(mutex_);
  devices_ = std::move(devices);
}

void ScriptedCaptureBackend::failOpensWith(int error) {
  std::lock_guard lock(mutex_);
  openError_ = error;
}

bool ScriptedCaptureBackend::deliver(const std::shared_ptr<PixelBuffer>& frame, std::chrono::microseconds timestamp) {
  CaptureDelegate* delegate = nullptr;
  {
    std::lock_guard lock(mutex_);
    for (Session* session : sessions_) {
      // With several sessions running, the one created last wins, even if its delegate is null.
      if (session->running_) delegate = session->delegate_;
    }
    if (delegate == nullptr) return false;
  }
  // Outside the lock: the delegate may query or stop sessions.
  delegate->didOutput(frame, timestamp);
  return true;
}

void ScriptedCaptureBackend::vanish() {
  std::vector<CaptureDelegate*> told;
  {
    std::lock_guard lock(mutex_);
    for (Session* session : sessions_) {
      if (!session->running_) continue;
      // Cleared before the delegates are told, so isRunning() is already false inside didStop().
      // The calls wait until the lock is released because the mutex is not recursive.
      session->running_ = false;
      if (session->delegate_ != nullptr) told.push_back(session->delegate_);
    }
  }
  for (CaptureDelegate* delegate : told) delegate->didStop(ENODEV);
}

ScriptedCaptureBackend::Log ScriptedCaptureBackend::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}
