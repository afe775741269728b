#pragma once

#include "usb/UvcTransport.h"

struct libusb_context;
struct libusb_device_handle;

// One device opened with libusb, with the library context it was opened in. Destruction
// releases a claimed interface (its kernel driver is reattached when it was detached), closes
// the handle and leaves the context. Control is libusb_control_transfer, which is thread safe.
class LibusbTransport : public UvcTransport {
 public:
  // Takes ownership of both; claimedInterface is -1 when none was claimed.
  LibusbTransport(libusb_context* context, libusb_device_handle* handle, int claimedInterface);
  ~LibusbTransport() override;
  LibusbTransport(const LibusbTransport&) = delete;
  LibusbTransport& operator=(const LibusbTransport&) = delete;

  int Control(const UsbSetup& setup, std::span<std::uint8_t> data,
              std::chrono::milliseconds timeout) override;

 private:
  libusb_context* context_;
  libusb_device_handle* handle_;
  int claimedInterface_;
};
