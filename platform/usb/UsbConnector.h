#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "usb/UvcTransport.h"

// Which device to open: the first listed device with both ids, or, when sysfsPath is set,
// only the device at that sysfs folder (so that control goes to the camera being captured when
// two identical cameras are attached).
struct UsbDeviceQuery {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::string sysfsPath;
};

// What an open found, so the caller can report it in its own words.
struct UsbOpenOutcome {
  enum Code : int {
    kListed = 0,         // the device list was read (a device may or may not have been opened)
    kLibraryFailed = 1,  // the USB library could not be started
    kNoDevices = 2,      // the device list was empty or could not be read
  };
  int code = kListed;
  bool descriptorFailed = false;  // the walk stopped at a device whose descriptor was unreadable
  bool matched = false;           // a device with both ids was found
  int openResult = 0;             // 0, or the negative UsbTransferError of opening the match
  std::shared_ptr<UvcTransport> transport;  // the opened device, or none
};

// Lists the attached USB devices and opens one. Dropping the last reference to the transport
// closes the device. Threads: one Open at a time.
class UsbConnector {
 public:
  virtual ~UsbConnector() = default;
  virtual UsbOpenOutcome Open(const UsbDeviceQuery& query) = 0;
};
