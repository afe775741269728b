#include "usb/V4l2Connector.h"

#include "usb/V4l2UvcTransport.h"

V4l2Connector::V4l2Connector(std::shared_ptr<V4l2Io> io, SysfsUsbDevices sysfs)
    : io_(std::move(io)), sysfs_(std::move(sysfs)) {}

UsbOpenOutcome V4l2Connector::Open(const UsbDeviceQuery& query) {
  UsbOpenOutcome outcome;
  auto devices = sysfs_.List();
  if (!devices || devices->empty()) {
    outcome.code = UsbOpenOutcome::kNoDevices;
    return outcome;
  }
  std::string wanted;
  if (!query.sysfsPath.empty()) {
    auto at = sysfs_.At(query.sysfsPath);
    if (!at) return outcome;  // that device is gone: listed, nothing opened
    wanted = at->path;
  }
  for (const auto& device : *devices) {
    if (!device.HasDescriptor()) {
      outcome.descriptorFailed = true;
      return outcome;
    }
    if (device.vendorId != query.vendorId || device.productId != query.productId) continue;
    if (!wanted.empty() && device.path != wanted) continue;
    outcome.matched = true;
    auto node = sysfs_.VideoNodeOf(device);
    if (!node) {
      outcome.openResult = kUsbErrorNotFound;
      return outcome;
    }
    int fd = io_->Open(*node);
    if (fd < 0) {
      outcome.openResult = V4l2UvcTransport::ErrorOf(fd);
      return outcome;
    }
    outcome.transport = std::make_shared<V4l2UvcTransport>(io_, fd);
    return outcome;
  }
  return outcome;
}
