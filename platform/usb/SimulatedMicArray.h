#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "usb/RecordedUsbRequest.h"
#include "usb/UvcTransport.h"

// A microphone array that answers the two vendor reads (bmRequestType 0xC0, bRequest 0):
// voice activity (wValue 0xE0, wIndex 0x13) and direction (wValue 0xC0, wIndex 0x15), each with
// its scripted 8 answer bytes. Other requests stall. Records every request.
// Threads: every member is safe to call from any thread.
class SimulatedMicArray : public UvcTransport {
 public:
  using Answer = std::array<std::uint8_t, 8>;

  int Control(const UsbSetup& setup, std::span<std::uint8_t> data,
              std::chrono::milliseconds timeout) override;

  void SetVoiceAnswer(Answer answer);
  void SetDirectionAnswer(Answer answer);
  void InjectFault(SimulatedUsbFault fault);  // `selector` is not used here
  std::vector<RecordedUsbRequest> Requests() const;

 private:
  mutable std::mutex mutex_;
  Answer voice_{};
  Answer direction_{};
  std::vector<SimulatedUsbFault> faults_;
  std::vector<RecordedUsbRequest> requests_;
};
