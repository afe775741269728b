#pragma once

#include <cstdint>

// The output sizes a camera client may ask for: positive, even, at most 3840 x 2160. Checked by
// the relay before it passes a request on and again by the studio before it uses one.
inline constexpr std::int32_t kMaxRelayOutputWidth = 3840;
inline constexpr std::int32_t kMaxRelayOutputHeight = 2160;

constexpr bool IsAcceptableOutputSize(std::int32_t width, std::int32_t height) {
  return width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0 && width <= kMaxRelayOutputWidth &&
         height <= kMaxRelayOutputHeight;
}
