#pragma once

#include "KetrelTrackerTypes.h"

class IKETREL_FRAME_MANAGER;

// Told on the tracking thread, with the tracker's lock held, after each frame whose results
// were published: it must not call back into the tracker.
class TrackCallback {
 public:
  virtual void OnTrackDone() = 0;

 protected:
  ~TrackCallback() = default;
};

// Follows caller-given rects from frame to frame on its own thread. Created with
// CreateIKetrelTrackerObject and destroyed only with ReleaseIKetrelTrackerObject; destroying it
// stops the worker. Rects are in the pixels of the frames handed to the bound pool.
class IKETREL_TRACKER {
 public:
  virtual ~IKETREL_TRACKER() = default;

  // While running: true exactly when all four equal the running ones. Otherwise starts the
  // worker with the correlation tracker (type 2) or the optical-flow tracker (any other type).
  virtual bool Initialize(int width, int height, bool is_360, Ketrel_Track_Type type) = 0;
  // Stops and joins the worker, forgets the rects and gives every held frame back to the pool.
  virtual void Stop() = 0;
  // Hands over one pool frame; false when not running, no pool is bound, the id is unknown or
  // the previous frame is still being tracked (ids are never queued).
  virtual bool Track(int frame_id) = 0;
  // Replaces the rects to follow (all trackers restart from them); ignored unless running or
  // when count is negative or rects is null with a positive count.
  virtual void SetTrackRects(rect* rects, int count) = 0;
  // -1 unless running or no result is ready for the current rects (*count = -1 then). Else
  // takes a snapshot of the latest result, sets *count to its number of rects and returns its
  // frame id; the same result is reported until a newer one or SetTrackRects.
  virtual int GetTrackRectsCount(int* count) = 0;
  // Copies the snapshot's rects; -1 unless running or when count differs from the snapshot.
  virtual int GetTrackRects(rect* rects, int count) = 0;
  // Null unregisters. The callback must outlive the tracker.
  virtual void SetTrackCallback(TrackCallback* callback) = 0;
  // As GetTrackRects, for the snapshot's confidences.
  virtual int GetTrackConfidences(double* confidences, int count) = 0;
  // Binds the pool the frame ids refer to; the pool must outlive the tracker.
  virtual void SetFrameManager(IKETREL_FRAME_MANAGER* frame_manager) = 0;
};
