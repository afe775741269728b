#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "SampleClip.h"
#include "capture/FrameMailbox.h"
#include "capture/ScriptedCaptureBackend.h"
#include "usb/SimulatedCamera.h"
#include "usb/SimulatedUsbConnector.h"

// A conference camera that is not there: its control unit (identity, picture controls, direction
// of arrival) is a SimulatedCamera on a simulated USB bus, and its video is a sample clip played
// in a loop through the scripted capture back end at the clip's rate, decoded from MJPEG as a
// real camera's frames are. The camera manager takes `usbBus()` and `capture()` in place of the
// system's.
//
// Threads: the rig's playing thread decodes each frame at the clip's rate and a delivering thread
// hands it to the session, so a frame is decoded while the one before it goes through the
// camera road (a frame the road is still busy with when the next is decoded is dropped, as a
// camera drops late frames); counters may be read anywhere.
class SimulatedCameraRig {
 public:
  // The ids the simulated camera shows on the bus and in its model id.
  static constexpr std::uint16_t kVendorId = 0x1d6b;
  static constexpr std::uint16_t kProductId = 0x0f5a;

  explicit SimulatedCameraRig(SampleClip clip);
  ~SimulatedCameraRig();
  SimulatedCameraRig(const SimulatedCameraRig&) = delete;
  SimulatedCameraRig& operator=(const SimulatedCameraRig&) = delete;

  std::shared_ptr<SimulatedUsbConnector> usbBus() const { return bus_; }
  CaptureBackend& capture() { return capture_; }
  SimulatedCamera& control() { return *camera_; }
  const SampleClip& clip() const { return clip_; }

  // Starts playing; frames reach whichever session streams. Calling it twice changes nothing.
  void start();
  // Stops playing and waits for both threads.
  void stop();

  // Frames handed to a streaming session so far.
  std::uint64_t framesDelivered() const { return delivered_.load(); }
  // Frames decoded while no session streamed (before the camera is prepared).
  std::uint64_t framesUnseen() const { return unseen_.load(); }
  // Frames decoded so far, delivered or not (a late one is dropped).
  std::uint64_t framesDecoded() const { return decoded_count_.load(); }

 private:
  struct Decoded {
    std::shared_ptr<PixelBuffer> frame;
    std::chrono::microseconds timestamp;
  };
  void play();
  void deliverFrames();

  SampleClip clip_;
  std::shared_ptr<SimulatedCamera> camera_;
  std::shared_ptr<SimulatedUsbConnector> bus_;
  ScriptedCaptureBackend capture_;
  std::atomic<bool> playing_{false};
  std::atomic<std::uint64_t> delivered_{0}, unseen_{0}, decoded_count_{0};
  FrameMailbox<Decoded> decoded_;
  std::thread thread_;
  std::thread deliverThread_;
};
