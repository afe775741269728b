/*
 * Opens the first listed device that fits a query and hands its context, handle and claimed
 * interface to one transport. Until that hand-over, each early return has to free the list and
 * leave the context itself.
 */
#include "usb/LibusbConnector.h"

#include <libusb.h>

#include "usb/LibusbTransport.h"

LibusbConnector::LibusbConnector(Options options, SysfsUsbDevices sysfs)
    : options_(options), sysfs_(std::move(sysfs)) {}

UsbOpenOutcome LibusbConnector::Open(const UsbDeviceQuery& query) {
  UsbOpenOutcome outcome;
  libusb_context* context = nullptr;
  if (libusb_init(&context) < 0) {
    outcome.code = UsbOpenOutcome::kLibraryFailed;
    return outcome;
  }
  libusb_device** list = nullptr;
  ssize_t count = libusb_get_device_list(context, &list);
  if (count <= 0) {
    if (list) libusb_free_device_list(list, 1);
    libusb_exit(context);
    outcome.code = UsbOpenOutcome::kNoDevices;
    return outcome;
  }
  int wantedBus = -1;
  int wantedAddress = -1;
  bool pathGone = false;
  if (!query.sysfsPath.empty()) {
    auto at = sysfs_.At(query.sysfsPath);
    // A path that no longer resolves skips the walk, so another device with the same ids is not
    // opened in its place.
    pathGone = !at || at->busNumber < 0 || at->deviceAddress < 0;
    if (at) {
      wantedBus = at->busNumber;
      wantedAddress = at->deviceAddress;
    }
  }
  libusb_device_handle* handle = nullptr;
  for (ssize_t i = 0; i < count && !pathGone; ++i) {
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(list[i], &descriptor) < 0) {
      outcome.descriptorFailed = true;
      break;
    }
    if (descriptor.idVendor != query.vendorId || descriptor.idProduct != query.productId) continue;
    // With no path wantedBus stays -1, and the first device with the right ids wins.
    if (wantedBus >= 0 && (libusb_get_bus_number(list[i]) != wantedBus ||
                           libusb_get_device_address(list[i]) != wantedAddress)) {
      continue;
    }
    outcome.matched = true;
    outcome.openResult = libusb_open(list[i], &handle);
    break;
  }
  // An open handle keeps its own reference to the device, so the list can go.
  libusb_free_device_list(list, 1);
  if (!handle) {
    libusb_exit(context);
    return outcome;
  }
  int claimed = -1;
  if (options_.detachKernelDriver) {
    libusb_set_auto_detach_kernel_driver(handle, 1);
    // A refused claim leaves the handle open: the class requests then fail on their own.
    if (libusb_claim_interface(handle, options_.interfaceNumber) == 0) claimed = options_.interfaceNumber;
  }
  // A claimed value of -1 tells the transport that it has nothing to release.
  outcome.transport = std::make_shared<LibusbTransport>(context, handle, claimed);
  return outcome;
}
