#pragma once

#include <chrono>
#include <cstdint>
#include <span>

// Negative answers of a control transfer. The values are libusb's, so every back end (libusb,
// V4L2, simulated) reports a failure the same way.
enum UsbTransferError : int {
  kUsbErrorIo = -1,
  kUsbErrorInvalidParam = -2,
  kUsbErrorAccess = -3,
  kUsbErrorNoDevice = -4,
  kUsbErrorNotFound = -5,
  kUsbErrorBusy = -6,
  kUsbErrorTimeout = -7,
  kUsbErrorOverflow = -8,
  kUsbErrorPipe = -9,  // the device stalled the request: it does not know it or refused the value
  kUsbErrorInterrupted = -10,
  kUsbErrorNoMemory = -11,
  kUsbErrorNotSupported = -12,
  kUsbErrorOther = -99,
};

// The setup packet of a control transfer; wLength is the size of the data span.
struct UsbSetup {
  std::uint8_t bmRequestType = 0;  // bit 7 set: device to host
  std::uint8_t bRequest = 0;
  std::uint16_t wValue = 0;
  std::uint16_t wIndex = 0;

  bool IsDeviceToHost() const { return (bmRequestType & 0x80) != 0; }
  bool operator==(const UsbSetup&) const = default;
};

// Video-class request codes and the entities this suite addresses.
namespace uvc {
inline constexpr std::uint8_t kSetCur = 0x01;
inline constexpr std::uint8_t kGetCur = 0x81;
inline constexpr std::uint8_t kGetMin = 0x82;
inline constexpr std::uint8_t kGetMax = 0x83;
inline constexpr std::uint8_t kGetRes = 0x84;
inline constexpr std::uint8_t kGetLen = 0x85;
inline constexpr std::uint8_t kGetInfo = 0x86;
inline constexpr std::uint8_t kGetDef = 0x87;
inline constexpr std::uint8_t kClassOut = 0x21;  // class request, host to interface
inline constexpr std::uint8_t kClassIn = 0xA1;   // class request, interface to host
inline constexpr std::uint8_t kProcessingUnit = 2;
}  // namespace uvc

// One opened USB device that answers control transfers.
//
// Promise: Control sends one request with data.size() as wLength. For a host-to-device request
// the data is sent; for a device-to-host request the answer is written into data. It answers the
// number of bytes moved (0..data.size(); fewer than asked is a short answer, which is not an
// error) or a negative UsbTransferError. It never throws and never writes past data.
// Threads: safe to call from several threads; each call blocks its caller for the transfer,
// up to about `timeout` (a back end whose driver keeps its own timeout says so).
class UvcTransport {
 public:
  virtual ~UvcTransport() = default;
  virtual int Control(const UsbSetup& setup, std::span<std::uint8_t> data,
                      std::chrono::milliseconds timeout) = 0;
};
