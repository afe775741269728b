/*
 * Builds the display name of a pixel format and the model id text from plain numbers, keeping no
 * state.
 */
#include "CaptureTypes.h"

#include <linux/videodev2.h>

std::string FourccName(std::uint32_t fourcc) {
  if (fourcc == V4L2_PIX_FMT_MJPEG || fourcc == V4L2_PIX_FMT_JPEG) return "MJPEG";
  std::string name;
  // The first character sits in the lowest byte: 0x56595559 reads as "YUYV".
  for (int shift = 0; shift < 32; shift += 8) {
    const char c = static_cast<char>((fourcc >> shift) & 0xFF);
    name.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

std::string ModelIdFor(unsigned vendor, unsigned product) {
  // to_string writes decimal, so vendor 0x046d appears as VendorID_1133.
  return "UVC Camera VendorID_" + std::to_string(vendor) + " ProductID_" + std::to_string(product);
}
