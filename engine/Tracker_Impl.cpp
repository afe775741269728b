/*
 * Adapts the pointer-and-count tracker interface to ObjectTracker. Reading a result takes two
 * steps: GetTrackRectsCount copies rects, confidences and frame id into a snapshot, then
 * GetTrackRects and GetTrackConfidences read that snapshot, so they agree even if the worker
 * publishes in between.
 */
#include "Tracker_Impl.h"

#include <algorithm>

#include "FrameManager_Impl.h"

Tracker_Impl::~Tracker_Impl() { object_tracker_.Stop(); }

bool Tracker_Impl::Initialize(int width, int height, bool is_360, Ketrel_Track_Type type) {
  // A running tracker is not restarted: the call succeeds only if it asks for the settings already
  // in use.
  if (IsRunning())
    return width == width_ && height == height_ && is_360 == is_360_ && type == track_type_;
  width_ = width;
  height_ = height;
  is_360_ = is_360;
  track_type_ = type;
  return object_tracker_.Run(width, height, is_360, type, 0);
}

void Tracker_Impl::Stop() { object_tracker_.Stop(); }

bool Tracker_Impl::Track(int frame_id) {
  if (!IsRunning()) return false;
  return object_tracker_.Track(frame_id);
}

void Tracker_Impl::SetTrackRects(rect* rects, int count) {
  // A count of 0 is valid, even with a null pointer, and clears the rects to follow.
  if (!IsRunning() || count < 0 || (count > 0 && rects == nullptr)) return;
  object_tracker_.SetTrackRects(std::vector<rect>(rects, rects + count));
}

int Tracker_Impl::GetTrackRectsCount(int* count) {
  if (!IsRunning() || count == nullptr) return -1;
  int frame_id = -1;
  if (!object_tracker_.TakeResult(snapshot_rects_, snapshot_confidences_, frame_id)) {
    *count = -1;
    return -1;
  }
  snapshot_frame_id_ = frame_id;
  *count = static_cast<int>(snapshot_rects_.size());
  return frame_id;
}

int Tracker_Impl::GetTrackRects(rect* rects, int count) {
  // The caller must pass the count it got from GetTrackRectsCount.
  if (!IsRunning() || count != static_cast<int>(snapshot_rects_.size())) return -1;
  if (count > 0 && rects == nullptr) return -1;
  std::copy(snapshot_rects_.begin(), snapshot_rects_.end(), rects);
  return snapshot_frame_id_;
}

void Tracker_Impl::SetTrackCallback(TrackCallback* callback) {
  object_tracker_.SetTrackCallback(callback);
}

int Tracker_Impl::GetTrackConfidences(double* confidences, int count) {
  if (!IsRunning() || count != static_cast<int>(snapshot_rects_.size())) return -1;
  if (count > 0 && confidences == nullptr) return -1;
  const size_t n = std::min(snapshot_confidences_.size(), static_cast<size_t>(count));
  std::copy_n(snapshot_confidences_.begin(), n, confidences);
  return snapshot_frame_id_;
}

void Tracker_Impl::SetFrameManager(IKETREL_FRAME_MANAGER* frame_manager) {
  // A manager of another class gives null, and Track then refuses frames.
  auto* pool = dynamic_cast<FrameManager_Impl*>(frame_manager);
  object_tracker_.SetFrameManager(pool != nullptr ? pool->GetInternelInstance() : nullptr);
}
