#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "CaptureSession.h"
#include "FrameMailbox.h"
#include "MjpegDecoder.h"
#include "V4l2StreamIo.h"
#include "video/PixelBufferPool.h"

// A V4L2 MJPEG capture session: mmap streaming read by a capture thread, frames decoded to NV12
// on a decode thread, delivered on a third thread. Each stage hands on through a one-slot
// mailbox, so a slow stage drops late frames instead of queueing them. Once warm no stage
// allocates. Only MJPEG modes are accepted.
class V4l2CaptureSession final : public CaptureSession {
 public:
  explicit V4l2CaptureSession(std::shared_ptr<V4l2StreamIo> io);
  ~V4l2CaptureSession() override;

  bool open(const CaptureDevice& device, const CaptureFormat& format, std::string& error) override;
  void setDelegate(CaptureDelegate* delegate) override { delegate_.store(delegate); }
  bool start() override;
  void stop() override;
  bool isRunning() const override { return running_.load(); }
  std::uint64_t droppedFrames() const override { return dropped_.load(); }
  std::uint64_t corruptFrames() const override { return corrupt_.load(); }

  static constexpr int kBufferCount = 4;

  // The frame interval (numerator, denominator seconds) the driver took for the opened mode: the
  // shortest it lists for it; (0, 0) when it lists none or refuses to set one (it keeps its own).
  std::pair<std::uint32_t, std::uint32_t> frameInterval() const { return frameInterval_; }

 private:
  struct MappedBuffer {
    void* address = nullptr;
    std::size_t length = 0;
  };
  struct Encoded {
    std::vector<std::uint8_t> bytes;
    std::chrono::microseconds timestamp{0};
  };
  struct Decoded {
    std::shared_ptr<PixelBuffer> frame;
    std::chrono::microseconds timestamp{0};
  };

  void close();
  // Asks for the fastest rate the driver lists for the format set; answers what it took.
  std::pair<std::uint32_t, std::uint32_t> requestFastestFrameRate(std::uint32_t fourcc);
  void captureLoop();
  void decodeLoop();
  void deliverLoop();
  Encoded spareEncoded();
  void recycle(Encoded encoded);

  std::shared_ptr<V4l2StreamIo> io_;
  int fd_ = -1;
  int width_ = 0;
  int height_ = 0;
  std::pair<std::uint32_t, std::uint32_t> frameInterval_{0, 0};
  std::vector<MappedBuffer> buffers_;
  std::unique_ptr<PixelBufferPool> pool_;

  std::atomic<CaptureDelegate*> delegate_{nullptr};
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<int> streamError_{0};
  std::atomic<std::uint64_t> dropped_{0};
  std::atomic<std::uint64_t> corrupt_{0};
  std::atomic<int> pendingDrops_{0};
  std::uint64_t sequence_ = 0;

  std::mutex spareMutex_;
  std::vector<Encoded> spare_;
  FrameMailbox<Encoded> encoded_;
  FrameMailbox<Decoded> decoded_;
  MjpegDecoder decoder_;
  std::thread captureThread_;
  std::thread decodeThread_;
  std::thread deliverThread_;
};
