#include "video/Nv12View.h"

Nv12View Nv12View::Packed(const std::uint8_t* data, int width, int height) {
  Nv12View v;
  v.width = width;
  v.height = height;
  v.y = data;
  v.yStride = width > 0 ? static_cast<std::size_t>(width) : 0;
  v.uv = data != nullptr && width > 0 && height > 0 ? data + v.yStride * static_cast<std::size_t>(height) : nullptr;
  v.uvStride = v.yStride;
  return v;
}

bool Nv12View::isUsable() const {
  if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0) return false;
  if (y == nullptr || uv == nullptr) return false;
  const auto w = static_cast<std::size_t>(width);
  return yStride >= w && uvStride >= w;
}
