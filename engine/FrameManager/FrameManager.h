#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "FrameManager/VideoFrame.h"
#include "KetrelTypes.h"
#include "ObjectTracker/Imp/HelperThread.h"
#include "Utilities/NV12Scaler.h"
#include "Utilities/Nv12BgrConverter.h"

// The frame pool. Takes each NV12 camera frame once, brings it to the working size, and keeps
// it under an id so that the detector and tracker threads can pick it up later. Frames are
// reference-counted by uses and recycled; bursts are trimmed back after a long idle spell.
//
// Every operation may run on any thread. One mutex guards the list of frames and every change of
// a frame's use count or flags; a second one keeps a restart with a new size (Run) from changing
// the geometry and the conversion buffers while AddFrame fills a frame with them. A detection
// frame is filled on the calling thread and on one helper thread the pool keeps (started with
// the first such frame, joined by the destructor); AddFrame returns once both are done.
class FrameManager {
 public:
  static constexpr int kMaxWorkingHeight = 1024;
  static constexpr int kMaxWorkingWidth360 = 1760;
  static constexpr int kMaxWorkingWidthFlat = 1920;
  static constexpr int kMinPoolSize = 50;
  static constexpr int kIdleLimit = 150;

  FrameManager() = default;
  ~FrameManager();
  FrameManager(const FrameManager&) = delete;
  FrameManager& operator=(const FrameManager&) = delete;

  // Starts the pool for frames of this input size (even, positive); false changes nothing.
  bool Run(int width, int height, bool is_360, Ketrel_FrameBufferType buffer_type);
  // AddFrame and the interface's Obtain/Release then fail; frames and buffers stay.
  void Stop();
  bool IsRunning() const { return state_.load() == kRunning; }

  // Packed NV12 of the input size (Y plane, then the interleaved UV plane, pitch = width).
  // Returns the new id, or -1 (stopped pool, size mismatch, null data). Takes no use.
  int AddFrame(const uint8_t* nv12, int width, int height, bool need_bgr, bool need_gray);
  // Take or give back one use by id; false when the id is not in the pool (or, for release, the
  // frame has no use left to give back).
  bool ObtainFrame(int frame_id);
  bool ReleaseFrame(int frame_id);
  // Takes one use; null for an unknown id.
  std::shared_ptr<VideoFrame> GetFrame(int frame_id);
  // For a holder of a frame, which the pool may since have trimmed: one more use (false unless
  // the holder already has one), and giving one back.
  bool ObtainFrame(const std::shared_ptr<VideoFrame>& frame);
  bool ReleaseFrame(const std::shared_ptr<VideoFrame>& frame);

  int input_width() const { return input_width_.load(); }
  int input_height() const { return input_height_.load(); }
  int working_width() const { return working_width_.load(); }
  int working_height() const { return working_height_.load(); }
  bool is_360() const { return is_360_.load(); }
  Ketrel_FrameBufferType buffer_type() const { return buffer_type_.load(); }
  size_t pool_size() const;
  // Uses held on the frames in the pool, summed: 0 once every holder has given its uses back.
  int total_use_count() const;

  // Working size for an input: at most 1760 (360) or 1920 (flat) columns and 1024 rows, aspect
  // kept, scaled sizes even.
  static cv::Size _calculate_frame_size(int width, int height, bool is_360);
  // Copies `rows` rows of `src_row_length` bytes to `dst` at `dst_pitch` and fills the rest of
  // each destination row by repeating the row's start (the 360-degree seam strip). `src` may be
  // `dst` itself with src_pitch == dst_pitch. Refuses a dst_pitch not larger than the row.
  static bool _enlarge_buffer(uint8_t* dst, int dst_pitch, const uint8_t* src, int src_pitch, int src_row_length,
                              int rows);
  // Fills the frame's BGR plane from a packed BGR image of the input size; sets no flag.
  bool _set_bgr_buffer(const uint8_t* bgr, const std::shared_ptr<VideoFrame>& frame);

  // A detection frame's scale and colour conversion run on this many threads (1 or 2; 2 unless
  // told): the caller's and one helper, taking blocks of rows from either end. Call it between
  // frames.
  void SetConversionThreads(int threads) { conversion_threads_ = threads == 1 ? 1 : 2; }

  // Makes the next id wrap sooner.
  void SetFrameCounterForTest(int last_id) { frame_counter_ = last_id; }

 private:
  static constexpr int kStopped = 0;
  static constexpr int kRunning = 2;

  // All four run with mutex_ held.
  std::shared_ptr<VideoFrame> FindLocked(int frame_id) const;
  void TakeUseLocked(VideoFrame& frame);
  bool GiveUseLocked(VideoFrame& frame);
  void _add_frame_pool_idle_count(const VideoFrame* chosen);

  std::shared_ptr<VideoFrame> ChooseFrame(bool& detection_pending);
  void FillFrame(const uint8_t* nv12, bool need_bgr, bool write_gray, VideoFrame& frame);
  void WriteGray(const uint8_t* y_plane, int y_pitch, bool scale, VideoFrame& frame);
  void WriteBgr(const uint8_t* nv12, VideoFrame& frame);

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<VideoFrame>> pool_;
  std::atomic<int> state_{kStopped};
  int frame_counter_ = 0;
  // Held by AddFrame throughout and by Run while it changes what follows; the sizes are atomic
  // only so that the accessors may read them from any thread.
  std::mutex fill_mutex_;
  std::atomic<int> input_width_{0};
  std::atomic<int> input_height_{0};
  std::atomic<int> working_width_{0};
  std::atomic<int> working_height_{0};
  std::atomic<bool> is_360_{false};
  std::atomic<Ketrel_FrameBufferType> buffer_type_{0};
  NV12Scaler scaler_;
  // One per conversion thread, each with its own scaling state; the helper runs the second.
  Nv12BgrConverter converters_[2];
  HelperThread conversion_helper_;
  int conversion_threads_ = 2;
};
