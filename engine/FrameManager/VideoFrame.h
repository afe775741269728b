#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <opencv2/core.hpp>

// One pooled frame at the pool's working size. Its content sits at the top left of fixed-size
// planes: a BGR plane of 1920 x 1024 (pitch 5760) and a gray plane of 1920 x height (pitch
// 1920); a 360-degree frame fills all 1920 columns after widening. Both planes are zero-filled
// when the frame is created.
//
// The planes are written only by the pool while the frame has no use, and read only by holders
// of a use, so pixel access needs no lock. Uses are taken and given back through FrameManager.
class VideoFrame {
 public:
  static constexpr int kPlaneWidth = 1920;
  static constexpr int kPlaneHeight = 1024;
  static constexpr int kBgrPitch = kPlaneWidth * 3;
  static constexpr int kGrayPitch = kPlaneWidth;

  VideoFrame(int width, int height, bool is_360);
  VideoFrame(const VideoFrame&) = delete;
  VideoFrame& operator=(const VideoFrame&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  int pixel_count() const { return pixel_count_; }
  bool is_360() const { return is_360_; }

  int frame_id() const { return frame_id_.load(); }
  bool bgr_ready() const { return bgr_ready_.load(); }
  bool gray_ready() const { return gray_ready_.load(); }
  // Converted for detection and still held.
  bool detect_source() const { return detect_source_.load(); }
  bool need_bgr() const { return need_bgr_.load(); }
  int use_count() const { return use_count_.load(); }
  int idle_count() const { return idle_count_.load(); }

  // 1024 rows x 1920 columns, 3 channels, sharing the BGR plane.
  cv::Mat bgr_frame() const { return bgr_image_; }
  // height rows x 1920 columns, 1 channel, sharing the gray plane.
  cv::Mat gray_frame() const { return gray_image_; }

  uint8_t* bgr_plane() { return bgr_plane_.get(); }
  uint8_t* gray_plane() { return gray_plane_.get(); }
  const uint8_t* bgr_plane() const { return bgr_plane_.get(); }
  const uint8_t* gray_plane() const { return gray_plane_.get(); }

 private:
  friend class FrameManager;

  const int width_;
  const int height_;
  const int pixel_count_;
  const bool is_360_;
  struct FreePlane {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  using Plane = std::unique_ptr<uint8_t[], FreePlane>;
  static Plane ZeroedPlane(size_t bytes);

  Plane bgr_plane_;
  Plane gray_plane_;
  cv::Mat bgr_image_;
  cv::Mat gray_image_;

  // Written by the pool under its lock; atomics so that holders may read them at any time.
  std::atomic<bool> bgr_ready_{false};
  std::atomic<bool> gray_ready_{false};
  std::atomic<bool> detect_source_{false};
  std::atomic<bool> need_bgr_{false};
  std::atomic<int> frame_id_{-1};
  std::atomic<int> use_count_{0};
  std::atomic<int> idle_count_{0};
};
