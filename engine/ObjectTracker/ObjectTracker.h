#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "IKETREL_TRACKER.h"
#include "KetrelTrackerTypes.h"

class FrameManager;
class TrackerImp;
class VideoFrame;

// The tracking worker: one thread that tracks at most one handed-over frame at a time with a
// back-end, from the previous successfully tracked frame, and publishes the rects in caller
// pixels, wrapped at the panorama seam (or held inside a flat frame).
class ObjectTracker {
 public:
  enum State : int { kStopped = 0, kStarting = 1, kRunning = 2, kFailed = 3 };
  using BackendFactory = std::function<std::unique_ptr<TrackerImp>(Ketrel_Track_Type)>;

  ObjectTracker();
  virtual ~ObjectTracker();
  ObjectTracker(const ObjectTracker&) = delete;
  ObjectTracker& operator=(const ObjectTracker&) = delete;

  bool Run(int width, int height, bool is_360, Ketrel_Track_Type type, Ketrel_Track_Mode mode);
  // Joins the worker, empties the published and user rects and gives the held frames back.
  void Stop();
  bool Track(int frame_id);
  void SetTrackRects(std::vector<rect> rects);
  int GetTrackRects(std::vector<rect>& out);
  int GetTrackConfidences(std::vector<double>& out);
  // The published result in one hold of the lock; false (nothing copied) when no result is
  // ready for the current rects.
  bool TakeResult(std::vector<rect>& rects, std::vector<double>& confidences, int& frame_id);

  int state() const { return state_.load(); }
  void SetTrackCallback(TrackCallback* callback) { callback_.store(callback); }
  void SetFrameManager(FrameManager* frame_manager) { frame_manager_.store(frame_manager); }
  float scale() const { return scale_; }
  // Replaces the back-end choice (by default the correlation tracker for type 2, else optical
  // flow); a factory that returns null or throws makes the worker fail.
  void SetBackendFactory(BackendFactory factory);

 private:
  // A frame with one use taken from the pool it came from.
  struct HeldFrame {
    std::shared_ptr<VideoFrame> frame;
    FrameManager* pool = nullptr;
    explicit operator bool() const { return frame != nullptr; }
    int id() const;
    void Release();
  };

  void tracking_thread();
  void Rebuild(TrackerImp& backend, std::vector<int>& added_ids);
  void Publish(TrackerImp& backend, const VideoFrame& current);
  void JoinWorker();
  // Waits up to one poll period, or until Track, SetTrackRects or Stop wakes the worker.
  void Idle(std::unique_lock<std::mutex>& lock);

  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<int> state_{kStopped};
  std::atomic<TrackCallback*> callback_{nullptr};
  std::atomic<FrameManager*> frame_manager_{nullptr};
  struct {
    std::vector<rect> rects;
    int frame_id = -1;
    std::vector<double> confidences;
  } published_;
  HeldFrame m_frame;
  HeldFrame previous_frame_;
  float scale_ = 1.0f;
  float inverse_scale_ = 1.0f;
  bool rects_changed_ = false;
  bool is_360_ = true;
  std::atomic<bool> result_ready_{false};
  std::vector<rect> user_rects_;
  Ketrel_Track_Type track_type_ = 1;
  Ketrel_Track_Mode track_mode_ = 0;
  BackendFactory backend_factory_;
};
