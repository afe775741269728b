/*
 * Checks a device against the filters in turn; a property the device lacks never equals a wanted
 * value, and an empty list matches nothing.
 */
#include "hid/HidTypes.h"

bool HidMatchesAny(const std::vector<HidFilter>& filters, const HidDeviceProperties& device) {
  for (const HidFilter& filter : filters) {
    if (device.vendorId != filter.vendorId || device.productId != filter.productId) continue;
    if (filter.usagePage && device.usagePage != filter.usagePage) continue;
    if (filter.usage && device.usage != filter.usage) continue;
    return true;
  }
  return false;
}
