#include "FrameManager/FrameManager.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "LogHelper/LogMessage.h"
#include "LogHelper/LogUtilities.h"

namespace {

void CopyRows(uint8_t* dst, int dst_pitch, const uint8_t* src, int src_pitch, int row_length, int rows) {
  for (int r = 0; r < rows; ++r)
    std::memcpy(dst + static_cast<size_t>(r) * dst_pitch, src + static_cast<size_t>(r) * src_pitch, row_length);
}

}  // namespace

FrameManager::~FrameManager() { Stop(); }

cv::Size FrameManager::_calculate_frame_size(int width, int height, bool is_360) {
  const int cap = is_360 ? kMaxWorkingWidth360 : kMaxWorkingWidthFlat;
  char buffer[kLogBufferSize];
  if (width <= cap && height <= kMaxWorkingHeight) {
    GenerateDebugLogString(buffer, kLogBufferSize, "video frame no need to scale, size: %d, %d", width, height);
    KETREL_LOG(INFO) << buffer;
    return {width, height};
  }
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  const float limit_w = static_cast<float>(cap);
  const float limit_h = static_cast<float>(kMaxWorkingHeight);
  if (w / h > limit_w / limit_h) {
    const int small_height = static_cast<int>(limit_w / w * h) & ~1;
    GenerateDebugLogString(buffer, kLogBufferSize, "video frame fit width %d, small height %d", cap, small_height);
    KETREL_LOG(INFO) << buffer;
    return {cap, small_height};
  }
  const int small_width = static_cast<int>(limit_h / h * w) & ~1;
  GenerateDebugLogString(buffer, kLogBufferSize, "video frame fit height %d, small width %d", kMaxWorkingHeight,
                         small_width);
  KETREL_LOG(INFO) << buffer;
  return {small_width, kMaxWorkingHeight};
}

bool FrameManager::Run(int width, int height, bool is_360, Ketrel_FrameBufferType buffer_type) {
  char buffer[kLogBufferSize];
  GenerateDebugLogString(buffer, kLogBufferSize, "FrameManager run with width: %d, height: %d, is_360: %d", width,
                         height, is_360 ? 1 : 0);
  KETREL_LOG(INFO) << buffer;
  if (width <= 0 || height <= 0) return false;
  if (width % 2 != 0 || height % 2 != 0) {
    GenerateDebugLogString(buffer, kLogBufferSize, "NV12 frame size must be even, size: %d, %d", width, height);
    KETREL_LOG(WARNING) << buffer;
    return false;
  }
  const cv::Size working = _calculate_frame_size(width, height, is_360);
  std::lock_guard fill_lock(fill_mutex_);
  if (working != cv::Size(width, height) && !scaler_.allocate(height, working.width, working.height)) return false;
  for (Nv12BgrConverter& converter : converters_) {
    if (!converter.Prepare(width, height, working.width, working.height,
                           is_360 ? VideoFrame::kPlaneWidth : working.width))
      return false;
  }
  if (working == cv::Size(width, height)) scaler_.deallocate();
  {
    // Frames of another geometry are never refilled; holders keep theirs.
    std::lock_guard lock(mutex_);
    std::erase_if(pool_, [&](const std::shared_ptr<VideoFrame>& f) {
      return f->width() != working.width || f->height() != working.height || f->is_360() != is_360;
    });
  }
  input_width_ = width;
  input_height_ = height;
  is_360_ = is_360;
  buffer_type_ = buffer_type;
  working_width_ = working.width;
  working_height_ = working.height;
  state_.store(kRunning);
  return true;
}

void FrameManager::Stop() { state_.store(kStopped); }

size_t FrameManager::pool_size() const {
  std::lock_guard lock(mutex_);
  return pool_.size();
}

int FrameManager::total_use_count() const {
  std::lock_guard lock(mutex_);
  int uses = 0;
  for (const auto& frame : pool_) uses += frame->use_count_.load();
  return uses;
}

std::shared_ptr<VideoFrame> FrameManager::FindLocked(int frame_id) const {
  if (frame_id < 0) return nullptr;
  for (const auto& frame : pool_)
    if (frame->frame_id_.load() == frame_id) return frame;
  return nullptr;
}

void FrameManager::TakeUseLocked(VideoFrame& frame) {
  frame.idle_count_.store(0);
  frame.use_count_.fetch_add(1);
}

bool FrameManager::GiveUseLocked(VideoFrame& frame) {
  if (frame.use_count_.load() <= 0) return false;
  if (frame.use_count_.fetch_sub(1) == 1) {
    frame.bgr_ready_.store(false);
    frame.gray_ready_.store(false);
    frame.detect_source_.store(false);
    frame.need_bgr_.store(false);
    frame.idle_count_.store(0);
  }
  return true;
}

bool FrameManager::ObtainFrame(int frame_id) {
  std::lock_guard lock(mutex_);
  const auto frame = FindLocked(frame_id);
  if (!frame) return false;
  TakeUseLocked(*frame);
  return true;
}

bool FrameManager::ReleaseFrame(int frame_id) {
  std::lock_guard lock(mutex_);
  const auto frame = FindLocked(frame_id);
  return frame && GiveUseLocked(*frame);
}

std::shared_ptr<VideoFrame> FrameManager::GetFrame(int frame_id) {
  std::lock_guard lock(mutex_);
  auto frame = FindLocked(frame_id);
  if (frame) TakeUseLocked(*frame);
  return frame;
}

bool FrameManager::ObtainFrame(const std::shared_ptr<VideoFrame>& frame) {
  if (!frame) return false;
  std::lock_guard lock(mutex_);
  if (frame->use_count_.load() <= 0) return false;
  TakeUseLocked(*frame);
  return true;
}

bool FrameManager::ReleaseFrame(const std::shared_ptr<VideoFrame>& frame) {
  if (!frame) return false;
  std::lock_guard lock(mutex_);
  return GiveUseLocked(*frame);
}

void FrameManager::_add_frame_pool_idle_count(const VideoFrame* chosen) {
  int long_idle = 0;
  for (const auto& frame : pool_) {
    if (frame->use_count_.load() == 0) frame->idle_count_.fetch_add(1);
    if (frame->idle_count_.load() > kIdleLimit) ++long_idle;
  }
  if (pool_.size() <= static_cast<size_t>(kMinPoolSize) || long_idle == 0) return;
  // Newest first, and only frames nobody uses: a held or just-chosen frame must stay findable.
  size_t to_remove = std::min(static_cast<size_t>(long_idle), pool_.size() - kMinPoolSize);
  for (size_t i = pool_.size(); i-- > 0 && to_remove > 0;) {
    const VideoFrame& frame = *pool_[i];
    if (&frame != chosen && frame.use_count_.load() == 0 && frame.idle_count_.load() > kIdleLimit) {
      pool_.erase(pool_.begin() + static_cast<std::ptrdiff_t>(i));
      --to_remove;
    }
  }
}

std::shared_ptr<VideoFrame> FrameManager::ChooseFrame(bool& detection_pending) {
  std::unique_lock lock(mutex_);
  auto it = std::find_if(pool_.begin(), pool_.end(), [](const auto& f) { return f->use_count_.load() == 0; });
  std::shared_ptr<VideoFrame> frame = it != pool_.end() ? *it : nullptr;
  if (!frame) {
    lock.unlock();
    auto created = std::make_shared<VideoFrame>(working_width_, working_height_, is_360_);
    lock.lock();
    pool_.push_back(created);
    frame = std::move(created);
  }
  // While it is refilled the frame is found by no id and carries no stale flags.
  frame->frame_id_.store(-1);
  frame->bgr_ready_.store(false);
  frame->gray_ready_.store(false);
  frame->detect_source_.store(false);
  frame->need_bgr_.store(false);
  _add_frame_pool_idle_count(frame.get());
  detection_pending = std::any_of(pool_.begin(), pool_.end(), [](const auto& f) {
    return f->detect_source_.load() && f->use_count_.load() > 0;
  });
  return frame;
}

void FrameManager::WriteGray(const uint8_t* y_plane, int y_pitch, bool scale, VideoFrame& frame) {
  if (scale) {
    scaler_.bilinear_y(y_plane, input_width_, input_height_, y_pitch, frame.gray_plane(), working_width_,
                       working_height_, VideoFrame::kGrayPitch);
  } else {
    CopyRows(frame.gray_plane(), VideoFrame::kGrayPitch, y_plane, y_pitch, working_width_, working_height_);
  }
  if (is_360_)
    _enlarge_buffer(frame.gray_plane(), VideoFrame::kGrayPitch, frame.gray_plane(), VideoFrame::kGrayPitch,
                    working_width_, working_height_);
}

// Scale, colour conversion, gray plane and seam strip in one pass of cache-sized row blocks. The
// caller takes blocks from the top and the helper from the bottom until they meet, so each reads
// one run of memory, and a helper slow to wake costs nothing: the caller then does more blocks,
// or all of them, and takes the helper's task back. The blocks are disjoint rows of a frame that
// has no use, so the two write without a lock.
void FrameManager::WriteBgr(const uint8_t* nv12, VideoFrame& frame) {
  constexpr int kBlock = Nv12BgrConverter::kBlockRows;
  struct Job {
    const uint8_t* nv12;
    VideoFrame* frame;
    int rows;
    Nv12BgrConverter* helper_converter;
    // Low half: the next block from the top; high half: one past the last unclaimed block.
    std::atomic<uint32_t> ends;
    bool Claim(bool from_top, int& block) {
      uint32_t now = ends.load();
      for (;;) {
        const uint32_t top = now & 0xFFFFu, bottom = now >> 16;
        if (top >= bottom) return false;
        const uint32_t next = from_top ? now + 1 : now - (1u << 16);
        if (ends.compare_exchange_weak(now, next)) {
          block = static_cast<int>(from_top ? top : bottom - 1);
          return true;
        }
      }
    }
    void Run(bool from_top, Nv12BgrConverter& converter) {
      for (int block = 0; Claim(from_top, block);) {
        const int row = block * kBlock;
        converter.Convert(nv12, frame->bgr_plane(), VideoFrame::kBgrPitch, frame->gray_plane(), VideoFrame::kGrayPitch,
                          row, std::min(row + kBlock, rows));
      }
    }
  };
  const auto blocks = static_cast<uint32_t>((working_height_ + kBlock - 1) / kBlock);
  Job job{nv12, &frame, working_height_, &converters_[1], {blocks << 16}};
  const auto helper_part = [](void* context) {
    auto* j = static_cast<Job*>(context);
    j->Run(false, *j->helper_converter);
  };
  const bool helped = conversion_threads_ == 2 && blocks > 1 && conversion_helper_.Start(helper_part, &job);
  job.Run(true, converters_[0]);
  if (helped) conversion_helper_.WithdrawOrWait();
}

void FrameManager::FillFrame(const uint8_t* nv12, bool need_bgr, bool write_gray, VideoFrame& frame) {
  const bool scaled = working_width_ != input_width_ || working_height_ != input_height_;
  if (need_bgr) {
    WriteBgr(nv12, frame);
    frame.bgr_ready_.store(true);
    frame.gray_ready_.store(true);
    frame.detect_source_.store(true);
  } else if (write_gray) {
    WriteGray(nv12, input_width_, scaled, frame);
    frame.gray_ready_.store(true);
  }
}

int FrameManager::AddFrame(const uint8_t* nv12, int width, int height, bool need_bgr, bool need_gray) {
  if (nv12 == nullptr) return -1;
  std::lock_guard fill_lock(fill_mutex_);
  if (!IsRunning() || width != input_width_ || height != input_height_) return -1;
  bool detection_pending = false;
  const std::shared_ptr<VideoFrame> frame = ChooseFrame(detection_pending);
  FillFrame(nv12, need_bgr, need_gray || detection_pending, *frame);
  std::lock_guard lock(mutex_);
  frame->need_bgr_.store(need_bgr);
  if (frame_counter_ == INT_MAX) frame_counter_ = 0;
  frame->frame_id_.store(++frame_counter_);
  return frame_counter_;
}

bool FrameManager::_enlarge_buffer(uint8_t* dst, int dst_pitch, const uint8_t* src, int src_pitch,
                                   int src_row_length, int rows) {
  if (dst_pitch <= src_row_length) {
    KETREL_LOG(WARNING) << "dst stride should larger than src stride";
    return false;
  }
  if (dst == nullptr || src == nullptr || src_row_length <= 0) return false;
  for (int r = 0; r < rows; ++r) {
    uint8_t* out = dst + static_cast<size_t>(r) * dst_pitch;
    const uint8_t* in = src + static_cast<size_t>(r) * src_pitch;
    if (out != in) std::memcpy(out, in, src_row_length);
    // A row narrower than half the plane repeats more than once.
    for (int x = src_row_length; x < dst_pitch; x += src_row_length)
      std::memcpy(out + x, out, std::min(src_row_length, dst_pitch - x));
  }
  return true;
}

bool FrameManager::_set_bgr_buffer(const uint8_t* bgr, const std::shared_ptr<VideoFrame>& frame) {
  std::lock_guard fill_lock(fill_mutex_);
  if (bgr == nullptr || !frame || frame->width() != working_width_ || frame->height() != working_height_)
    return false;
  const int row_length = working_width_ * 3;
  if (working_width_ == input_width_ && working_height_ == input_height_) {
    CopyRows(frame->bgr_plane(), VideoFrame::kBgrPitch, bgr, input_width_ * 3, row_length, working_height_);
  } else {
    const cv::Mat src(input_height_, input_width_, CV_8UC3, const_cast<uint8_t*>(bgr));
    cv::Mat dst(working_height_, working_width_, CV_8UC3, frame->bgr_plane(), VideoFrame::kBgrPitch);
    cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_LINEAR);
  }
  if (is_360_)
    _enlarge_buffer(frame->bgr_plane(), VideoFrame::kBgrPitch, frame->bgr_plane(), VideoFrame::kBgrPitch, row_length,
                    working_height_);
  return true;
}
