#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "CaptureTypes.h"
#include "video/PixelBuffer.h"

// Receives a session's frames, one at a time and in order, on the session's own delivery
// thread ("sample buffer delegate"). A frame that arrives while the delegate is still busy
// waits in a one-slot mailbox; a newer one replaces it and the replaced frame is reported
// through didDrop. The delegate must not call stop() of its own session from these calls.
class CaptureDelegate {
 public:
  virtual ~CaptureDelegate() = default;
  virtual void didOutput(const std::shared_ptr<PixelBuffer>& frame, std::chrono::microseconds timestamp) = 0;
  virtual void didDrop() {}
  // Streaming ended on its own (the device went away: ENODEV, or another error). Called once,
  // on the delivery thread, after the last frame.
  virtual void didStop(int error) { (void)error; }
};

// One capture session on one device: open (the device input), then start and stop as often as
// wanted. Frames are NV12 full range at the opened format's size. Destroying a session stops it
// and releases the device, so another session can open it at once.
class CaptureSession {
 public:
  virtual ~CaptureSession() = default;
  // Opens the device in `format`; false with a message (the system's error text, such as
  // "Device or resource busy") when the device cannot be opened or refuses the format.
  virtual bool open(const CaptureDevice& device, const CaptureFormat& format, std::string& error) = 0;
  virtual void setDelegate(CaptureDelegate* delegate) = 0;
  // False when not open or streaming cannot start.
  virtual bool start() = 0;
  // Stops streaming and waits until no delegate call runs.
  virtual void stop() = 0;
  virtual bool isRunning() const = 0;
  // Frames the session dropped: replaced in a mailbox, or not decodable.
  virtual std::uint64_t droppedFrames() const = 0;
  virtual std::uint64_t corruptFrames() const = 0;
};

// Discovery and sessions of one kind: the V4L2 devices of this machine, or a scripted stand-in.
class CaptureBackend {
 public:
  virtual ~CaptureBackend() = default;
  virtual std::vector<CaptureDevice> discoverDevices() = 0;
  virtual std::unique_ptr<CaptureSession> createSession() = 0;
};
