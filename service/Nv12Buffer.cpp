/*
 * Copies a frame with padded rows into one tightly packed block, which View then describes; a view
 * is valid until the next copy that resizes.
 */
#include "Nv12Buffer.h"

#include <cstring>

bool Nv12Buffer::CopyFrom(const Nv12View& frame) {
  if (!frame.isUsable()) return false;
  const auto w = static_cast<std::size_t>(frame.width);
  const auto h = static_cast<std::size_t>(frame.height);
  // Luma plus half as many chroma rows: 4 x 2 pixels need 8 + 4 = 12 bytes.
  const std::size_t size = w * h + w * (h / 2);
  if (bytes_.size() != size) bytes_.resize(size);
  std::uint8_t* out = bytes_.data();
  for (std::size_t row = 0; row < h; ++row) std::memcpy(out + row * w, frame.y + row * frame.yStride, w);
  out += w * h;
  for (std::size_t row = 0; row < h / 2; ++row) std::memcpy(out + row * w, frame.uv + row * frame.uvStride, w);
  width_ = frame.width;
  height_ = frame.height;
  return true;
}

Nv12View Nv12Buffer::View() const { return Nv12View::Packed(bytes_.data(), width_, height_); }
