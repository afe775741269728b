#pragma once

#include "usb/SysfsUsbDevices.h"
#include "usb/UsbConnector.h"

// Opens USB devices with libusb-1.0. Every open starts its own library context, owned by the
// transport together with the device handle; dropping the transport closes the handle, hands
// a detached interface back to its kernel driver and leaves the context. Devices are walked in
// libusb's list order; a descriptor that cannot be read ends the walk (descriptorFailed).
//
// Class requests to the camera's control interface need that interface claimed, which the
// kernel's video driver holds while the camera streams: with detachKernelDriver the driver is
// detached for as long as the transport lives (the video node disappears meanwhile). Vendor
// requests to the device need no claim; leave it off for them.
// A query with a sysfs path opens the device at that path's bus number and address.
class LibusbConnector : public UsbConnector {
 public:
  struct Options {
    bool detachKernelDriver = false;
    int interfaceNumber = 0;
  };
  explicit LibusbConnector(Options options, SysfsUsbDevices sysfs = SysfsUsbDevices());
  LibusbConnector() : LibusbConnector(Options{}) {}

  UsbOpenOutcome Open(const UsbDeviceQuery& query) override;

 private:
  Options options_;
  SysfsUsbDevices sysfs_;
};
