#include "usb/V4l2UvcTransport.h"

#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint8_t kPowerLineFrequency = 0x05;

std::size_t ValueSize(std::uint8_t selector) { return selector == kPowerLineFrequency ? 1 : 2; }

int WriteValue(std::int32_t value, std::size_t size, std::span<std::uint8_t> data) {
  auto wire = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
  std::size_t count = std::min(size, data.size());
  if (count > 0) data[0] = static_cast<std::uint8_t>(wire & 0xFF);
  if (count > 1) data[1] = static_cast<std::uint8_t>(wire >> 8);
  return static_cast<int>(count);
}

}  // namespace

V4l2UvcTransport::V4l2UvcTransport(std::shared_ptr<V4l2Io> io, int fd) : io_(std::move(io)), fd_(fd) {}

V4l2UvcTransport::~V4l2UvcTransport() { io_->Close(fd_); }

std::optional<std::uint32_t> V4l2UvcTransport::ControlIdOf(std::uint8_t selector) {
  switch (selector) {
    case 0x02: return V4L2_CID_BRIGHTNESS;
    case 0x03: return V4L2_CID_CONTRAST;
    case 0x05: return V4L2_CID_POWER_LINE_FREQUENCY;
    case 0x07: return V4L2_CID_SATURATION;
    case 0x08: return V4L2_CID_SHARPNESS;
    case 0x09: return V4L2_CID_GAMMA;
    default: return std::nullopt;
  }
}

int V4l2UvcTransport::ErrorOf(int negativeErrno) {
  switch (-negativeErrno) {
    case EIO: return kUsbErrorIo;
    case EINVAL: case ERANGE: return kUsbErrorInvalidParam;
    case EACCES: case EPERM: return kUsbErrorAccess;
    case ENODEV: case ENXIO: return kUsbErrorNoDevice;
    case ENOENT: return kUsbErrorNotFound;
    case EBUSY: return kUsbErrorBusy;
    case ETIMEDOUT: return kUsbErrorTimeout;
    case ENOBUFS: case EOVERFLOW: return kUsbErrorOverflow;
    case EPIPE: return kUsbErrorPipe;
    case EINTR: return kUsbErrorInterrupted;
    case ENOMEM: return kUsbErrorNoMemory;
    case ENOTTY: case EOPNOTSUPP: return kUsbErrorNotSupported;
    default: return kUsbErrorOther;
  }
}

int V4l2UvcTransport::Control(const UsbSetup& setup, std::span<std::uint8_t> data,
                              std::chrono::milliseconds /*timeout*/) {
  bool classIn = setup.bmRequestType == uvc::kClassIn;
  bool classOut = setup.bmRequestType == uvc::kClassOut;
  // Only class requests to an interface exist on this path, and the direction must match.
  if (!(classIn || classOut) || classOut != (setup.bRequest == uvc::kSetCur)) return kUsbErrorNotSupported;
  if ((setup.wIndex >> 8) == uvc::kProcessingUnit) return ProcessingUnit(setup, data);
  return ExtensionUnit(setup, data);
}

int V4l2UvcTransport::ProcessingUnit(const UsbSetup& setup, std::span<std::uint8_t> data) {
  auto selector = static_cast<std::uint8_t>(setup.wValue >> 8);
  auto id = ControlIdOf(selector);
  if (!id) return kUsbErrorNotSupported;
  std::size_t size = ValueSize(selector);
  if (setup.bRequest == uvc::kSetCur) {
    if (data.size() < size) return kUsbErrorInvalidParam;
    v4l2_control control{};
    control.id = *id;
    control.value = size == 1 ? static_cast<std::int32_t>(data[0])
                              : static_cast<std::int16_t>(data[0] | (data[1] << 8));
    int result = io_->Ioctl(fd_, VIDIOC_S_CTRL, &control);
    return result < 0 ? ErrorOf(result) : static_cast<int>(size);
  }
  if (setup.bRequest == uvc::kGetCur) {
    v4l2_control control{};
    control.id = *id;
    int result = io_->Ioctl(fd_, VIDIOC_G_CTRL, &control);
    return result < 0 ? ErrorOf(result) : WriteValue(control.value, size, data);
  }
  if (setup.bRequest == uvc::kGetLen) {
    if (data.size() < 2) return kUsbErrorInvalidParam;
    data[0] = static_cast<std::uint8_t>(size);
    data[1] = 0;
    return 2;
  }
  v4l2_queryctrl description{};
  description.id = *id;
  int result = io_->Ioctl(fd_, VIDIOC_QUERYCTRL, &description);
  if (result < 0) return ErrorOf(result);
  if (description.flags & V4L2_CTRL_FLAG_DISABLED) return kUsbErrorNotSupported;
  switch (setup.bRequest) {
    case uvc::kGetMin: return WriteValue(description.minimum, size, data);
    case uvc::kGetMax: return WriteValue(description.maximum, size, data);
    case uvc::kGetRes: return WriteValue(description.step, size, data);
    case uvc::kGetDef: return WriteValue(description.default_value, size, data);
    default: return kUsbErrorNotSupported;
  }
}

int V4l2UvcTransport::Query(std::uint8_t unit, std::uint8_t selector, std::uint8_t query,
                            std::span<std::uint8_t> data) {
  uvc_xu_control_query request{};
  request.unit = unit;
  request.selector = selector;
  request.query = query;
  request.size = static_cast<std::uint16_t>(data.size());
  request.data = data.data();
  return io_->Ioctl(fd_, UVCIOC_CTRL_QUERY, &request);
}

int V4l2UvcTransport::ControlLength(std::uint8_t unit, std::uint8_t selector, bool refresh) {
  auto key = static_cast<std::uint16_t>(unit << 8 | selector);
  std::lock_guard lock(mutex_);
  if (!refresh) {
    if (auto known = lengths_.find(key); known != lengths_.end()) return known->second;
  }
  lengths_.erase(key);
  std::uint8_t answer[2] = {0, 0};
  int result = Query(unit, selector, UVC_GET_LEN, answer);
  if (result < 0) return ErrorOf(result);
  int length = answer[0] | (answer[1] << 8);
  if (length == 0) return kUsbErrorPipe;  // a control that moves nothing cannot answer anything
  lengths_[key] = length;
  return length;
}

int V4l2UvcTransport::ExtensionUnit(const UsbSetup& setup, std::span<std::uint8_t> data) {
  auto unit = static_cast<std::uint8_t>(setup.wIndex >> 8);
  auto selector = static_cast<std::uint8_t>(setup.wValue >> 8);
  if (setup.bRequest == uvc::kGetLen || setup.bRequest == uvc::kGetInfo) {
    int result = Query(unit, selector, setup.bRequest, data);
    return result < 0 ? ErrorOf(result) : static_cast<int>(data.size());
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    int length = ControlLength(unit, selector, attempt > 0);
    if (length < 0) return length;
    std::vector<std::uint8_t> wire(static_cast<std::size_t>(length), 0);
    std::size_t moved = std::min(wire.size(), data.size());
    if (setup.bRequest == uvc::kSetCur) std::copy_n(data.begin(), moved, wire.begin());
    int result = Query(unit, selector, setup.bRequest, wire);
    if (result == -ENOBUFS && attempt == 0) continue;  // the control's length changed (firmware switch)
    if (result < 0) return ErrorOf(result);
    if (setup.bRequest != uvc::kSetCur) std::copy_n(wire.begin(), moved, data.begin());
    return static_cast<int>(moved);
  }
  return kUsbErrorOverflow;
}
