#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "usb/UvcTransport.h"
#include "usb/V4l2Io.h"

// Video-class requests through the kernel's video driver, which owns the camera's control
// interface while it streams (a claim through usbfs would fail then).
//
// Processing-unit requests (wIndex 0x02xx) become V4L2 controls: brightness, contrast,
// power-line frequency, saturation, sharpness and gamma. GET_CUR reads the control, GET_MIN,
// GET_MAX, GET_RES and GET_DEF come from its description, SET_CUR writes it. Values travel as
// signed 16-bit little-endian numbers in the standard sizes (1 byte for power-line frequency,
// 2 for the others), so a longer wLength gets a short answer.
// Extension-unit requests (any other unit) go through UVCIOC_CTRL_QUERY. The driver insists on
// the control's own length, so the first request to a selector asks GET_LEN and remembers it;
// a shorter set is padded with zeros, a longer one cut, and a get answers at most wLength bytes.
// When the driver refuses the size (ENOBUFS) the remembered length is dropped and read once more.
// Failures: errno values map to UsbTransferError (ENODEV no device, EIO io, EPIPE pipe,
// ENOBUFS overflow, ...). The driver keeps its own transfer timeout; `timeout` is not used.
// Threads: safe from several threads (the kernel serialises requests; the length table is
// locked).
class V4l2UvcTransport : public UvcTransport {
 public:
  // Takes ownership of fd, closed on destruction.
  V4l2UvcTransport(std::shared_ptr<V4l2Io> io, int fd);
  ~V4l2UvcTransport() override;
  V4l2UvcTransport(const V4l2UvcTransport&) = delete;
  V4l2UvcTransport& operator=(const V4l2UvcTransport&) = delete;

  int Control(const UsbSetup& setup, std::span<std::uint8_t> data,
              std::chrono::milliseconds timeout) override;

  // The V4L2 control id of a processing-unit selector; none for selectors without one.
  static std::optional<std::uint32_t> ControlIdOf(std::uint8_t selector);
  static int ErrorOf(int negativeErrno);

 private:
  int ProcessingUnit(const UsbSetup& setup, std::span<std::uint8_t> data);
  int ExtensionUnit(const UsbSetup& setup, std::span<std::uint8_t> data);
  int ControlLength(std::uint8_t unit, std::uint8_t selector, bool refresh);
  int Query(std::uint8_t unit, std::uint8_t selector, std::uint8_t query, std::span<std::uint8_t> data);

  std::shared_ptr<V4l2Io> io_;
  int fd_;
  std::mutex mutex_;
  std::map<std::uint16_t, int> lengths_;  // (unit << 8 | selector) -> GET_LEN answer
};
