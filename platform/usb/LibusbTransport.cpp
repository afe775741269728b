/*
 * Runs control transfers on one open handle and tears down in reverse order of setup: the
 * interface needs the handle, and the handle needs the context.
 */
#include "usb/LibusbTransport.h"

#include <libusb.h>

#include <algorithm>

LibusbTransport::LibusbTransport(libusb_context* context, libusb_device_handle* handle, int claimedInterface)
    : context_(context), handle_(handle), claimedInterface_(claimedInterface) {}

LibusbTransport::~LibusbTransport() {
  if (claimedInterface_ >= 0) libusb_release_interface(handle_, claimedInterface_);
  libusb_close(handle_);
  libusb_exit(context_);
}

int LibusbTransport::Control(const UsbSetup& setup, std::span<std::uint8_t> data,
                             std::chrono::milliseconds timeout) {
  // wLength is 16 bits wide; a larger size would wrap in the cast below.
  if (data.size() > 0xFFFF) return kUsbErrorInvalidParam;
  // A negative timeout becomes 0, which libusb takes as no time limit.
  auto timeoutMs = static_cast<unsigned>(std::max<std::chrono::milliseconds::rep>(0, timeout.count()));
  int result = libusb_control_transfer(handle_, setup.bmRequestType, setup.bRequest, setup.wValue, setup.wIndex,
                                       data.data(), static_cast<std::uint16_t>(data.size()), timeoutMs);
  return std::min(result, static_cast<int>(data.size()));
}
