#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "usb/UsbConnector.h"

// A USB bus of simulated devices, walked in the order they were added. Can be told that the
// library fails to start, that the list cannot be read, and that opening fails.
// Threads: every member is safe to call from any thread.
class SimulatedUsbConnector : public UsbConnector {
 public:
  void AddDevice(std::uint16_t vendorId, std::uint16_t productId, std::shared_ptr<UvcTransport> device,
                 std::string sysfsPath = {});
  void AddUnreadableDevice();  // its descriptor cannot be read
  void RemoveAll();
  void SetLibraryFails(bool fails);
  void SetListFails(bool fails);
  void SetOpenResult(int result);  // negative: opening a match fails with it
  int OpenCount() const;

  UsbOpenOutcome Open(const UsbDeviceQuery& query) override;

 private:
  struct Device {
    bool readable = true;
    std::uint16_t vendorId = 0, productId = 0;
    std::shared_ptr<UvcTransport> transport;
    std::string sysfsPath;
  };
  mutable std::mutex mutex_;
  std::vector<Device> devices_;
  bool libraryFails_ = false;
  bool listFails_ = false;
  int openResult_ = 0;
  int opens_ = 0;
};
