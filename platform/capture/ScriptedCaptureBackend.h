#pragma once

#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CaptureSession.h"

// A stand-in capture backend for tests and for running without a camera: the device list is
// whatever the script says, sessions open or fail as told, and frames are delivered when the
// script calls deliver(), synchronously on the caller's thread (which plays the delivery thread).
class ScriptedCaptureBackend final : public CaptureBackend {
 public:
  struct Log {
    int opens = 0;
    int starts = 0;
    int stops = 0;
    int sessionsAlive = 0;
    std::string lastOpenedPath;
    CaptureFormat lastFormat;
  };

  std::vector<CaptureDevice> discoverDevices() override;
  std::unique_ptr<CaptureSession> createSession() override;

  void setDevices(std::vector<CaptureDevice> devices);
  // The next opens fail with this errno (0 clears it). Apart from that, a device held by a
  // session not yet destroyed refuses a second open with EBUSY, as a V4L2 device does.
  void failOpensWith(int error);
  // Delivers one frame to the running session's delegate; false when no session streams.
  bool deliver(const std::shared_ptr<PixelBuffer>& frame, std::chrono::microseconds timestamp = {});
  // The streaming device goes away: its session stops and its delegate hears didStop(ENODEV).
  void vanish();
  Log log() const;

 private:
  class Session;
  friend class Session;

  mutable std::mutex mutex_;
  std::vector<CaptureDevice> devices_;
  int openError_ = 0;
  Log log_;
  std::vector<Session*> sessions_;
};
