#pragma once

#include <optional>

// One device filter; an absent usage page or usage takes no part in the match.
struct HIDDeviceData {
  HIDDeviceData(int vendor, int product) : vendorId(vendor), productId(product) {}
  HIDDeviceData(int vendor, int product, int page, int use)
      : vendorId(vendor), productId(product), usagePage(page), usage(use) {}

  int vendorId;
  int productId;
  std::optional<int> usagePage;
  std::optional<int> usage;
};
