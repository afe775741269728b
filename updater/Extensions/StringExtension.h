#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

struct VendorProduct {
  std::int64_t vendor = 0;
  std::int64_t product = 0;
};

// The USB vendor and product numbers (decimal) of a camera's model id, which must be exactly
// "UVC Camera VendorID_<n> ProductID_<m>" with white space between the words. Nothing for any
// other text or a number beyond 64 bits.
std::optional<VendorProduct> toVnP(std::string_view modelId);
