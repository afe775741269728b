#pragma once

#include <cstdint>
#include <optional>
#include <span>

// What the framework needs of a HID report descriptor.
struct HidDescriptorSummary {
  // Bytes of the longest input report as read from the device, report id byte included when
  // the descriptor uses report ids.
  int maxInputReportSize = 0;
  std::optional<int> usagePage;  // of the first top-level collection
  std::optional<int> usage;
};

// Empty when the descriptor is cut short or malformed.
std::optional<HidDescriptorSummary> SummariseHidReportDescriptor(std::span<const std::uint8_t> descriptor);
