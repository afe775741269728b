#pragma once

#include <cstdint>

#include "KetrelTypes.h"

// The frame pool as the caller drives it. Created with CreateIKetrelFrameManagerObject and
// destroyed only with ReleaseIKetrelFrameManagerObject.
class IKETREL_FRAME_MANAGER {
 public:
  virtual ~IKETREL_FRAME_MANAGER() = default;

  // On a running pool: whether all four arguments equal the running ones (nothing else
  // happens). Otherwise starts the pool for frames of this size; false for a size that is not
  // positive and even.
  virtual bool Initialize(int width, int height, bool is_360, Ketrel_FrameBufferType buffer_type) = 0;
  // AddFrame, ObtainFrame and ReleaseFrame fail afterwards; frames and buffers stay allocated.
  virtual void Stop() = 0;
  // Packed NV12 (Y plane width x height, then the interleaved UV plane width x height / 2).
  // Returns the new frame id (1, 2, ... wrapping after the int maximum to 1), or -1 when the
  // pool is not running, the size differs from the initialised one or nv12 is null. The frame
  // takes no use: call ObtainFrame to keep it.
  virtual int AddFrame(const uint8_t* nv12, int width, int height, bool need_bgr, bool need_gray) = 0;
  // Takes one use; false when not running or the id is not in the pool.
  virtual bool ObtainFrame(int frame_id) = 0;
  // Gives one use back; false when not running, the id is not in the pool or it holds no use.
  virtual bool ReleaseFrame(int frame_id) = 0;
};
