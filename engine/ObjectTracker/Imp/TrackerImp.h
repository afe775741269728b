#pragma once

#include <cstddef>
#include <memory>

#include "KetrelTrackerTypes.h"

class VideoFrame;

// A tracker back-end, driven by the tracker worker on its own thread. Rects are in the pool's
// working-size pixels; deleting a back-end releases all its trackers.
class TrackerImp {
 public:
  virtual ~TrackerImp() = default;

  // Queues one object to follow; r.id is not used, `id` is the caller's rect id.
  virtual bool AddTracker(rect r, int id) = 0;
  // Forgets the first object with this id.
  virtual bool RemoveTracker(int id) = 0;
  // Moves every object from `previous` (may be empty) to `current`; false: nothing could be
  // tracked on this frame.
  virtual bool UpdateFrame(std::shared_ptr<VideoFrame> current, std::shared_ptr<VideoFrame> previous,
                           bool is_360) = 0;
  virtual size_t GetTrackingObjSize() = 0;
  // The object's rect (r.id left as it is), confidence and id.
  virtual bool GetTrackingObj(size_t index, rect& r, double& confidence, int& id) = 0;
  // Called once, on the tracking thread, before any other operation.
  virtual bool Init(Ketrel_Track_Mode mode, bool is_360) = 0;
};
