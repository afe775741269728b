#include "FrameManager/VideoFrame.h"

#include <new>

// Zeroed pages from the allocator: nothing unwritten is ever visible to a reader of a plane,
// and the pages of columns and rows a frame never fills cost no memory.
VideoFrame::Plane VideoFrame::ZeroedPlane(size_t bytes) {
  Plane plane(static_cast<uint8_t*>(std::calloc(bytes, 1)));
  if (!plane) throw std::bad_alloc();
  return plane;
}

VideoFrame::VideoFrame(int width, int height, bool is_360)
    : width_(width),
      height_(height),
      pixel_count_(width * height),
      is_360_(is_360),
      bgr_plane_(ZeroedPlane(static_cast<size_t>(kBgrPitch) * kPlaneHeight)),
      gray_plane_(ZeroedPlane(static_cast<size_t>(kGrayPitch) * height)),
      bgr_image_(kPlaneHeight, kPlaneWidth, CV_8UC3, bgr_plane_.get(), kBgrPitch),
      gray_image_(height, kPlaneWidth, CV_8UC1, gray_plane_.get(), kGrayPitch) {}
