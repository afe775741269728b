#pragma once

#include <mutex>

#include "FrameManager/FrameManager.h"
#include "IKETREL_FRAME_MANAGER.h"

// The frame pool behind the exported interface. Detector and trackers reach the same pool
// through GetInternelInstance.
class FrameManager_Impl : public IKETREL_FRAME_MANAGER {
 public:
  FrameManager_Impl() = default;
  ~FrameManager_Impl() override;

  bool Initialize(int width, int height, bool is_360, Ketrel_FrameBufferType buffer_type) override;
  void Stop() override;
  int AddFrame(const uint8_t* nv12, int width, int height, bool need_bgr, bool need_gray) override;
  bool ObtainFrame(int frame_id) override;
  bool ReleaseFrame(int frame_id) override;

  FrameManager* GetInternelInstance() { return &frame_manager_; }

 private:
  FrameManager frame_manager_;
  // Initialize and Stop from several threads see one consistent set of parameters.
  std::mutex mutex_;
  int width_ = 0;
  int height_ = 0;
  bool is_360_ = false;
  Ketrel_FrameBufferType buffer_type_ = 0;
};
