#include "FrameManager_Impl.h"

#include <exception>

#include "LogHelper/LogMessage.h"

FrameManager_Impl::~FrameManager_Impl() { frame_manager_.Stop(); }

bool FrameManager_Impl::Initialize(int width, int height, bool is_360, Ketrel_FrameBufferType buffer_type) {
  std::lock_guard lock(mutex_);
  if (frame_manager_.IsRunning())
    return width == width_ && height == height_ && is_360 == is_360_ && buffer_type == buffer_type_;
  width_ = width;
  height_ = height;
  is_360_ = is_360;
  buffer_type_ = buffer_type;
  try {
    return frame_manager_.Run(width, height, is_360, buffer_type);
  } catch (const std::exception& e) {
    KETREL_LOG(ERROR) << "frame pool cannot start: " << e.what();
    return false;
  }
}

void FrameManager_Impl::Stop() {
  std::lock_guard lock(mutex_);
  frame_manager_.Stop();
}

int FrameManager_Impl::AddFrame(const uint8_t* nv12, int width, int height, bool need_bgr, bool need_gray) {
  try {
    return frame_manager_.AddFrame(nv12, width, height, need_bgr, need_gray);
  } catch (const std::exception& e) {
    KETREL_LOG(ERROR) << "frame not added: " << e.what();
    return -1;
  }
}

bool FrameManager_Impl::ObtainFrame(int frame_id) {
  return frame_manager_.IsRunning() && frame_manager_.ObtainFrame(frame_id);
}

bool FrameManager_Impl::ReleaseFrame(int frame_id) {
  return frame_manager_.IsRunning() && frame_manager_.ReleaseFrame(frame_id);
}
