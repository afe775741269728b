#pragma once

#include <vector>

#include "IKETREL_TRACKER.h"
#include "ObjectTracker/ObjectTracker.h"

// The tracker behind the exported interface. The snapshot taken by GetTrackRectsCount belongs to
// the caller's thread and is what GetTrackRects and GetTrackConfidences copy out.
class Tracker_Impl : public IKETREL_TRACKER {
 public:
  Tracker_Impl() = default;
  ~Tracker_Impl() override;

  bool Initialize(int width, int height, bool is_360, Ketrel_Track_Type type) override;
  void Stop() override;
  bool Track(int frame_id) override;
  void SetTrackRects(rect* rects, int count) override;
  int GetTrackRectsCount(int* count) override;
  int GetTrackRects(rect* rects, int count) override;
  void SetTrackCallback(TrackCallback* callback) override;
  int GetTrackConfidences(double* confidences, int count) override;
  void SetFrameManager(IKETREL_FRAME_MANAGER* frame_manager) override;

  ObjectTracker& object_tracker() { return object_tracker_; }

 private:
  bool IsRunning() const { return object_tracker_.state() == ObjectTracker::kRunning; }

  ObjectTracker object_tracker_;
  std::vector<rect> snapshot_rects_;
  std::vector<double> snapshot_confidences_;
  int snapshot_frame_id_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool is_360_ = false;
  Ketrel_Track_Type track_type_ = 0;
};
