/*
 * Copies a device's properties into the record that HIDComm later uses for its frame size and
 * write target.
 */
#include "HIDDevice.h"

HIDDevice::HIDDevice(const HidDeviceProperties& properties)
    : id(properties.serialNumber.value_or("")),
      vendorId(properties.vendorId.value_or(0)),
      productId(properties.productId.value_or(0)),
      reportSize(properties.maxInputReportSize.value_or(0)),
      device(properties.path),
      name(properties.product.value_or("")) {}
