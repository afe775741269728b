#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "FrameManager_Impl.h"
#include "Tracker_Impl.h"

// Waits for another thread, polling; false after `limit`.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A pool and a tracker bound to it, driven the way the vision service drives them: add a frame,
// obtain it, hand it to the tracker, read the result, release the frame.
class TrackerRig {
 public:
  TrackerRig(int width, int height, bool is_360, Ketrel_Track_Type type,
             ObjectTracker::BackendFactory factory = nullptr)
      : width_(width), height_(height), is_360_(is_360) {
    pool_.Initialize(width, height, is_360, 0);
    if (factory) tracker_.object_tracker().SetBackendFactory(std::move(factory));
    tracker_.SetFrameManager(&pool_);
    tracker_.Initialize(width, height, is_360, type);
    WaitUntil([this] { return tracker_.object_tracker().state() != ObjectTracker::kStarting; });
  }

  // Adds a frame whose luma is `gray` (caller size) and takes the caller's use of it.
  int AddGray(const cv::Mat& gray, bool need_gray = true) {
    std::vector<uint8_t> nv12(static_cast<size_t>(width_) * height_ * 3 / 2, 128);
    cv::Mat y(height_, width_, CV_8UC1, nv12.data());
    gray.copyTo(y);
    const int id = pool_.AddFrame(nv12.data(), width_, height_, false, need_gray);
    pool_.ObtainFrame(id);
    return id;
  }
  int AddNv12(const std::vector<uint8_t>& nv12) {
    const int id = pool_.AddFrame(nv12.data(), width_, height_, false, true);
    pool_.ObtainFrame(id);
    return id;
  }

  // Track one frame and wait until its result is published; the rects it read, or empty with
  // false when the tracker published nothing for it.
  bool TrackAndRead(int id, std::vector<rect>& out, std::vector<double>* confidences = nullptr) {
    if (!tracker_.Track(id)) return false;
    int count = -1;
    const bool published = WaitUntil([&] { return tracker_.GetTrackRectsCount(&count) == id; },
                                     std::chrono::seconds(10));
    if (!published) return false;
    out.assign(static_cast<size_t>(count), rect{});
    if (tracker_.GetTrackRects(out.data(), count) != id) return false;
    if (confidences != nullptr) {
      confidences->assign(static_cast<size_t>(count), 0.0);
      tracker_.GetTrackConfidences(confidences->data(), count);
    }
    return true;
  }

  // Uses held on pool frames by anyone.
  int Uses() { return pool_.GetInternelInstance()->total_use_count(); }
  // Waits until the pool's frames hold exactly `expected` uses in all.
  bool WaitForUses(int expected) { return WaitUntil([&] { return Uses() == expected; }); }

  FrameManager_Impl& pool() { return pool_; }
  Tracker_Impl& tracker() { return tracker_; }

 private:
  int width_;
  int height_;
  bool is_360_;
  FrameManager_Impl pool_;
  Tracker_Impl tracker_;  // declared after the pool: released first
};
