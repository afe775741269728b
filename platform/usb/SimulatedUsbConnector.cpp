/*
 * Keeps a list of devices and replays the stages of opening one: library start, listing,
 * descriptor read, match, open. The first stage that fails settles the outcome.
 */
#include "usb/SimulatedUsbConnector.h"

void SimulatedUsbConnector::AddDevice(std::uint16_t vendorId, std::uint16_t productId,
                                      std::shared_ptr<UvcTransport> device, std::string sysfsPath) {
  std::lock_guard lock(mutex_);
  devices_.push_back({true, vendorId, productId, std::move(device), std::move(sysfsPath)});
}

void SimulatedUsbConnector::AddUnreadableDevice() {
  std::lock_guard lock(mutex_);
  devices_.push_back({false, 0, 0, nullptr, {}});
}

void SimulatedUsbConnector::RemoveAll() { std::lock_guard l(mutex_); devices_.clear(); }
void SimulatedUsbConnector::SetLibraryFails(bool fails) { std::lock_guard l(mutex_); libraryFails_ = fails; }
void SimulatedUsbConnector::SetListFails(bool fails) { std::lock_guard l(mutex_); listFails_ = fails; }
void SimulatedUsbConnector::SetOpenResult(int result) { std::lock_guard l(mutex_); openResult_ = result; }
int SimulatedUsbConnector::OpenCount() const { std::lock_guard l(mutex_); return opens_; }

UsbOpenOutcome SimulatedUsbConnector::Open(const UsbDeviceQuery& query) {
  std::lock_guard lock(mutex_);
  // Counts attempts, so failed opens are included.
  ++opens_;
  UsbOpenOutcome outcome;
  if (libraryFails_) {
    outcome.code = UsbOpenOutcome::kLibraryFailed;
    return outcome;
  }
  if (listFails_ || devices_.empty()) {
    outcome.code = UsbOpenOutcome::kNoDevices;
    return outcome;
  }
  for (const auto& device : devices_) {
    // An unreadable device ends the walk, so a match added after it is not reached while one added
    // before it still opens.
    if (!device.readable) {
      outcome.descriptorFailed = true;
      return outcome;
    }
    if (device.vendorId != query.vendorId || device.productId != query.productId) continue;
    // Without a path in the query, the first device with the right ids is taken.
    if (!query.sysfsPath.empty() && device.sysfsPath != query.sysfsPath) continue;
    outcome.matched = true;
    outcome.openResult = openResult_;
    // Repeated opens share the one transport given to AddDevice, so its state carries over. On
    // failure it stays null while matched is true.
    if (openResult_ == 0) outcome.transport = device.transport;
    return outcome;
  }
  return outcome;
}
