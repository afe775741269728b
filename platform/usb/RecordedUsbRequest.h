#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "usb/UvcTransport.h"

// One request a simulated device received: the setup packet, wLength, the bytes sent (host to
// device) or answered (device to host), the timeout asked for and the answer given.
struct RecordedUsbRequest {
  UsbSetup setup;
  std::uint16_t wLength = 0;
  std::vector<std::uint8_t> data;
  std::chrono::milliseconds timeout{0};
  int result = 0;
};

// A scripted misbehaviour of a simulated device for the next `count` requests that match.
struct SimulatedUsbFault {
  int error = 0;                           // negative: the request fails with it (kUsbErrorPipe: a stall)
  int shortLength = -1;                    // >= 0 (and error 0): answers at most this many bytes
  int selector = -1;                       // >= 0: only requests whose wValue >> 8 is this
  int count = 1;                           // how many matching requests it applies to
};
