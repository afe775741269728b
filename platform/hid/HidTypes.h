#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One device filter: a device matches when its ids are equal and, where given, its top-level
// usage page and usage too.
struct HidFilter {
  int vendorId = 0;
  int productId = 0;
  std::optional<int> usagePage;
  std::optional<int> usage;
};

// What a back end learnt of one attached HID device. A property the device does not offer is
// absent. `path` names the device for writes and stays unique while it is attached.
struct HidDeviceProperties {
  std::string path;
  std::optional<std::string> serialNumber;
  std::optional<std::string> product;
  std::optional<int> vendorId;
  std::optional<int> productId;
  std::optional<int> maxInputReportSize;
  std::optional<int> usagePage;
  std::optional<int> usage;
};

// Whether the device passes at least one of the filters.
bool HidMatchesAny(const std::vector<HidFilter>& filters, const HidDeviceProperties& device);
