#pragma once

#include <string>

#include "hid/HidTypes.h"

// What the framework knows of one attached HID device. The identity fields come from the
// device's properties (empty or 0 when absent); the answer fields start empty and are filled by
// the device-information queries.
struct HIDDevice {
  HIDDevice() = default;
  // Reads "SerialNumber", "Product", "VendorID", "ProductID" and "MaxInputReportSize".
  explicit HIDDevice(const HidDeviceProperties& device);

  std::string id;
  int vendorId = 0;
  int productId = 0;
  int reportSize = 0;  // size of every output frame
  std::string device;  // the back end's name for the device
  std::string name;
  std::string type;
  std::string hwVer;
  std::string swVer;
  std::string gitRev;
  std::string date;
  std::string lineMode;
  std::string storageID;
};
