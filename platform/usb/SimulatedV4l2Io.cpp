/*
 * Translates V4L2 control calls and UVC extension queries into USB control requests on a simulated
 * camera, and turns its USB errors into negative errno values. Ioctl logs a call, applies a queued
 * failure, then sends one or more requests through Forward. The lock here is held while the camera
 * takes its own, always in that order.
 */
#include "usb/SimulatedV4l2Io.h"

#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <cstring>

namespace {

// Maps a V4L2 control id to the processing-unit selector the camera knows; -1 marks an id with no
// counterpart.
int SelectorOf(std::uint32_t id) {
  switch (id) {
    case V4L2_CID_BRIGHTNESS: return 0x02;
    case V4L2_CID_CONTRAST: return 0x03;
    case V4L2_CID_POWER_LINE_FREQUENCY: return 0x05;
    case V4L2_CID_SATURATION: return 0x07;
    case V4L2_CID_SHARPNESS: return 0x08;
    case V4L2_CID_GAMMA: return 0x09;
    default: return -1;
  }
}

// Gives a positive errno, which Forward negates.
int ErrnoOf(int usbError) {
  switch (usbError) {
    case kUsbErrorNoDevice: return ENODEV;
    case kUsbErrorPipe: return EPIPE;
    case kUsbErrorTimeout: return ETIMEDOUT;
    default: return EIO;
  }
}

}  // namespace

SimulatedV4l2Io::SimulatedV4l2Io(std::shared_ptr<SimulatedCamera> camera) : camera_(std::move(camera)) {}

int SimulatedV4l2Io::Open(const std::string& path) {
  std::lock_guard lock(mutex_);
  // A refused open is not added to opened_, so it uses up no descriptor number.
  if (auto failure = openFailures_.find(path); failure != openFailures_.end()) return -failure->second;
  opened_.push_back(path);
  // Descriptors start at 3 and are not reused, since opened_ never shrinks: the second successful
  // open gives 4 even after the first was closed.
  return static_cast<int>(opened_.size()) + 2;
}

void SimulatedV4l2Io::Close(int fd) {
  std::lock_guard lock(mutex_);
  closed_.push_back(fd);
}

// Packs selector and unit into the high bytes of wValue and wIndex, so unit 4 becomes 0x0400.
// Returns the byte count or a negative errno.
int SimulatedV4l2Io::Forward(std::uint8_t unit, std::uint8_t selector, std::uint8_t query,
                             std::span<std::uint8_t> data) {
  UsbSetup setup{query == UVC_SET_CUR ? uvc::kClassOut : uvc::kClassIn, query,
                 static_cast<std::uint16_t>(selector << 8), static_cast<std::uint16_t>(unit << 8)};
  int result = camera_->Control(setup, data, std::chrono::milliseconds(5000));
  return result < 0 ? -ErrnoOf(result) : result;
}

int SimulatedV4l2Io::Ioctl(int /*fd*/, unsigned long request, void* argument) {
  std::lock_guard lock(mutex_);
  Call call;
  call.request = request;
  int injected = 0;
  // One queue entry is spent per ioctl of any kind. A queued 0 lets its call through, so queuing 0
  // and then EIO fails the second call.
  if (!failures_.empty()) {
    injected = failures_.front();
    failures_.pop_front();
  }
  if (request == UVCIOC_CTRL_QUERY) {
    auto* query = static_cast<uvc_xu_control_query*>(argument);
    call.unit = query->unit;
    call.selector = query->selector;
    call.query = query->query;
    call.size = query->size;
    // Logged before the injected failure returns, so failed calls show up in Calls too.
    calls_.push_back(call);
    if (injected) return -injected;
    std::span<std::uint8_t> data(query->data, query->size);
    // The buffer must have exactly the control's length: 32 for the machine id, otherwise ENOBUFS.
    // This extra GET_LEN also appears in the camera's request log and can use up one of its
    // faults. The two exempt queries have fixed sizes of their own.
    if (query->query != UVC_GET_LEN && query->query != UVC_GET_INFO) {
      std::uint8_t length[2] = {0, 0};
      int result = Forward(query->unit, query->selector, UVC_GET_LEN, length);
      if (result < 0) return result;
      if (query->size != (length[0] | length[1] << 8)) return -ENOBUFS;
    }
    int result = Forward(query->unit, query->selector, query->query, data);
    // Success is 0, as with a real ioctl, not the number of bytes.
    return result < 0 ? result : 0;
  }
  std::uint32_t id = 0;
  std::memcpy(&id, argument, sizeof id);  // every control structure starts with its id
  call.controlId = id;
  calls_.push_back(call);
  if (injected) return -injected;
  int selector = SelectorOf(id);
  if (selector < 0) return -EINVAL;
  auto sel = static_cast<std::uint8_t>(selector);
  bool oneByte = selector == 0x05;
  // Fetches one attribute and widens it to 32 bits: C0 FF becomes -64, while a one-byte control is
  // read as unsigned. The bytes start at zero, so a failed read stores 0.
  auto read = [&](std::uint8_t what, std::int32_t* value) {
    std::uint8_t bytes[2] = {0, 0};
    int result = Forward(uvc::kProcessingUnit, sel, what, std::span(bytes, oneByte ? 1 : 2));
    *value = oneByte ? bytes[0] : static_cast<std::int16_t>(bytes[0] | bytes[1] << 8);
    return result < 0 ? result : 0;
  };
  auto* control = static_cast<v4l2_control*>(argument);
  if (request == VIDIOC_G_CTRL) return read(UVC_GET_CUR, &control->value);
  if (request == VIDIOC_S_CTRL) {
    // Narrowed to 16 bits and sent low byte first: -64 travels as C0 FF. A one-byte control sends
    // just the low byte.
    auto wire = static_cast<std::uint16_t>(static_cast<std::int16_t>(control->value));
    std::uint8_t bytes[2] = {static_cast<std::uint8_t>(wire & 0xFF), static_cast<std::uint8_t>(wire >> 8)};
    int result = Forward(uvc::kProcessingUnit, sel, UVC_SET_CUR, std::span(bytes, oneByte ? 1 : 2));
    return result < 0 ? result : 0;
  }
  if (request == VIDIOC_QUERYCTRL) {
    auto* description = static_cast<v4l2_queryctrl*>(argument);
    std::int32_t value = 0;
    // Each attribute is a separate camera request, and the first failure ends the query with the
    // earlier fields already filled in.
    if (int r = read(UVC_GET_MIN, &value); r < 0) return r;
    description->minimum = value;
    if (int r = read(UVC_GET_MAX, &value); r < 0) return r;
    description->maximum = value;
    if (int r = read(UVC_GET_RES, &value); r < 0) return r;
    description->step = value;
    if (int r = read(UVC_GET_DEF, &value); r < 0) return r;
    description->default_value = value;
    description->type = oneByte ? V4L2_CTRL_TYPE_MENU : V4L2_CTRL_TYPE_INTEGER;
    return 0;
  }
  // Reached only for ids that SelectorOf knows; an unknown id has returned EINVAL before the
  // request code is looked at.
  return -ENOTTY;
}

// Takes a positive errno; entries queue up and are used in order.
void SimulatedV4l2Io::FailNextIoctl(int error) { std::lock_guard l(mutex_); failures_.push_back(error); }
void SimulatedV4l2Io::FailOpen(const std::string& path, int error) {
  std::lock_guard l(mutex_);
  openFailures_[path] = error;
}
std::vector<SimulatedV4l2Io::Call> SimulatedV4l2Io::Calls() const { std::lock_guard l(mutex_); return calls_; }
void SimulatedV4l2Io::ClearCalls() { std::lock_guard l(mutex_); calls_.clear(); }
std::vector<std::string> SimulatedV4l2Io::Opened() const { std::lock_guard l(mutex_); return opened_; }
std::vector<int> SimulatedV4l2Io::Closed() const { std::lock_guard l(mutex_); return closed_; }
