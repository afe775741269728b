#pragma once

#include <memory>

#include "usb/SysfsUsbDevices.h"
#include "usb/UsbConnector.h"
#include "usb/V4l2Io.h"

// Opens a camera's control channel through its video node: the USB devices come from sysfs in
// folder order, the first with both ids (or the one at the query's sysfs path) is chosen, and
// its capture node is opened. A device folder without readable ids ends the walk as an
// unreadable descriptor would. The list cannot fail to start, so kLibraryFailed never occurs;
// an unreadable or empty device folder answers kNoDevices. A match without a video node answers
// openResult kUsbErrorNotFound; a node that cannot be opened answers its mapped errno.
class V4l2Connector : public UsbConnector {
 public:
  V4l2Connector(std::shared_ptr<V4l2Io> io, SysfsUsbDevices sysfs = SysfsUsbDevices());
  UsbOpenOutcome Open(const UsbDeviceQuery& query) override;

 private:
  std::shared_ptr<V4l2Io> io_;
  SysfsUsbDevices sysfs_;
};
