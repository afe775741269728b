/*
 * Describes, checks and copies NV12 frames. CopyFrom accepts only what IsUsable passes, drops the
 * row padding and stores both planes back to back, so that View can rebuild the plane pointers
 * from the size alone.
 */
#include "Nv12Frame.h"

#include <cstring>

Nv12Frame Nv12Frame::Packed(const std::uint8_t* data, int width, int height) {
  Nv12Frame f;
  f.width = width;
  f.height = height;
  f.y = data;
  f.y_stride = width > 0 ? static_cast<std::size_t>(width) : 0;
  // The UV plane starts right after the luma rows: for 4 x 2 pixels at byte 8. Bad input gives
  // null, which IsUsable refuses.
  f.uv = data != nullptr && width > 0 && height > 0 ? data + f.y_stride * static_cast<std::size_t>(height) : nullptr;
  f.uv_stride = f.y_stride;
  return f;
}

bool Nv12Frame::IsUsable() const {
  // Even sides are needed because each UV pair covers a 2 x 2 block.
  if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0) return false;
  if (y == nullptr || uv == nullptr) return false;
  const auto w = static_cast<std::size_t>(width);
  return y_stride >= w && uv_stride >= w;
}

bool Nv12Buffer::CopyFrom(const Nv12Frame& frame) {
  if (!frame.IsUsable()) return false;
  const auto w = static_cast<std::size_t>(frame.width);
  const auto h = static_cast<std::size_t>(frame.height);
  const std::size_t size = w * h + w * (h / 2);
  if (bytes_.size() != size) bytes_.resize(size);
  std::uint8_t* out = bytes_.data();
  for (std::size_t row = 0; row < h; ++row) std::memcpy(out + row * w, frame.y + row * frame.y_stride, w);
  out += w * h;
  for (std::size_t row = 0; row < h / 2; ++row) std::memcpy(out + row * w, frame.uv + row * frame.uv_stride, w);
  width_ = frame.width;
  height_ = frame.height;
  return true;
}

Nv12Frame Nv12Buffer::View() const { return Nv12Frame::Packed(bytes_.data(), width_, height_); }
