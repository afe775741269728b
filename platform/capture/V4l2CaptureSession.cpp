/*
 * Streams MJPEG frames from a V4L2 device through three threads: one copies each filled driver
 * buffer out and requeues it, one decodes the copy to NV12, and one calls the delegate. The stages
 * meet in the mailboxes encoded_ and decoded_, where a replaced item counts as dropped. The order
 * of calls is open(), start(), stop(); opening again first stops and closes. A device failure
 * takes the same path as the frames: streamError_ is set, then each stage closes the mailbox it
 * feeds.
 */
#include "V4l2CaptureSession.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <pthread.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace {

// Bounds each wait for a frame, so the capture loop looks at stopping_ again within about 100 ms
// even when the camera sends nothing.
constexpr int kPollMilliseconds = 100;

// Linux allows 15 characters plus the terminator and refuses a longer name; "sample buffer d" is
// exactly 15.
void NameThread(std::thread& thread, const char* name) { pthread_setname_np(thread.native_handle(), name); }

}  // namespace

V4l2CaptureSession::V4l2CaptureSession(std::shared_ptr<V4l2StreamIo> io) : io_(std::move(io)) {}

V4l2CaptureSession::~V4l2CaptureSession() {
  // The threads must end first: the capture loop uses fd_ and reads the mapped buffers that
  // close() releases.
  stop();
  close();
}

bool V4l2CaptureSession::open(const CaptureDevice& device, const CaptureFormat& format, std::string& error) {
  stop();
  close();
  if (format.fourcc != V4L2_PIX_FMT_MJPEG && format.fourcc != V4L2_PIX_FMT_JPEG) {
    error = "unsupported pixel format " + FourccName(format.fourcc);
    return false;
  }
  auto fail = [&](const char* step) {
    // The message is built before close(), whose own system calls may overwrite errno.
    error = std::string(step) + ": " + std::strerror(errno);
    close();
    return false;
  };
  fd_ = io_->open(device.path, O_RDWR | O_NONBLOCK);
  if (fd_ < 0) return fail("open");
  v4l2_format requested{};
  requested.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  requested.fmt.pix.width = static_cast<std::uint32_t>(format.width);
  requested.fmt.pix.height = static_cast<std::uint32_t>(format.height);
  requested.fmt.pix.pixelformat = format.fourcc;
  requested.fmt.pix.field = V4L2_FIELD_ANY;
  if (io_->ioctl(fd_, VIDIOC_S_FMT, &requested) != 0) return fail("set format");
  // The driver may adjust the size; frames are decoded at what it chose.
  width_ = static_cast<int>(requested.fmt.pix.width);
  height_ = static_cast<int>(requested.fmt.pix.height);
  // NV12 keeps one chroma pair per 2 x 2 pixels, so both sides must be even.
  if (requested.fmt.pix.pixelformat != format.fourcc || width_ <= 0 || height_ <= 0 || width_ % 2 != 0 ||
      height_ % 2 != 0) {
    // The ioctl succeeded and left no error of its own, and fail() builds its text from errno.
    errno = EINVAL;
    return fail("set format");
  }
  frameInterval_ = requestFastestFrameRate(format.fourcc);
  v4l2_requestbuffers request{};
  request.count = kBufferCount;
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  if (io_->ioctl(fd_, VIDIOC_REQBUFS, &request) != 0) return fail("request buffers");
  if (request.count == 0) {
    errno = ENOMEM;
    return fail("request buffers");
  }
  // The driver may grant another number of buffers than kBufferCount; request.count now holds what
  // it gave.
  for (std::uint32_t index = 0; index < request.count; ++index) {
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = index;
    if (io_->ioctl(fd_, VIDIOC_QUERYBUF, &buffer) != 0) return fail("query buffer");
    void* address = io_->mmap(buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
    if (address == MAP_FAILED) return fail("map buffer");
    // Recorded only once mapped, so a failure at a later index makes close() unmap exactly the
    // buffers that exist.
    buffers_.push_back({address, buffer.length});
  }
  pool_ = std::make_unique<PixelBufferPool>(PixelFormat::NV12FullRange, width_, height_);
  {
    std::lock_guard lock(spareMutex_);
    spare_.clear();
    // Capture, mailbox and decoder each hold one at most.
    for (int i = 0; i < 3; ++i) {
      Encoded encoded;
      // Reserved up front, so copying a frame of up to this length does not allocate.
      encoded.bytes.reserve(buffers_.front().length);
      spare_.push_back(std::move(encoded));
    }
  }
  return true;
}

std::pair<std::uint32_t, std::uint32_t> V4l2CaptureSession::requestFastestFrameRate(std::uint32_t fourcc) {
  // The shortest interval listed for this format and size: discrete ones one by one, a stepwise
  // or continuous range by its minimum.
  std::optional<v4l2_fract> fastest;
  // Compares by cross-multiplying in 64 bits, without rounding: 1/60 is shorter than 1/30 because
  // 1 * 30 < 1 * 60.
  const auto shorter = [](const v4l2_fract& a, const v4l2_fract& b) {
    return static_cast<std::uint64_t>(a.numerator) * b.denominator <
           static_cast<std::uint64_t>(b.numerator) * a.denominator;
  };
  for (std::uint32_t index = 0;; ++index) {
    v4l2_frmivalenum interval{};
    interval.index = index;
    interval.pixel_format = fourcc;
    interval.width = static_cast<std::uint32_t>(width_);
    interval.height = static_cast<std::uint32_t>(height_);
    if (io_->ioctl(fd_, VIDIOC_ENUM_FRAMEINTERVALS, &interval) != 0) break;
    const v4l2_fract candidate =
        interval.type == V4L2_FRMIVAL_TYPE_DISCRETE ? interval.discrete : interval.stepwise.min;
    // An interval with a zero in either part is no usable rate and is passed over.
    if (candidate.numerator != 0 && candidate.denominator != 0 && (!fastest || shorter(candidate, *fastest))) {
      fastest = candidate;
    }
    // A stepwise or continuous range is described by a single entry, so there is nothing further
    // to list.
    if (interval.type != V4L2_FRMIVAL_TYPE_DISCRETE) break;
  }
  if (!fastest) return {0, 0};
  v4l2_streamparm parm{};
  parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  parm.parm.capture.timeperframe = *fastest;
  // A driver that refuses keeps streaming at its own rate; the format is what matters.
  if (io_->ioctl(fd_, VIDIOC_S_PARM, &parm) != 0) return {0, 0};
  const v4l2_fract taken = parm.parm.capture.timeperframe;
  return {taken.numerator, taken.denominator};
}

void V4l2CaptureSession::close() {
  for (const auto& buffer : buffers_) io_->munmap(buffer.address, buffer.length);
  buffers_.clear();
  if (fd_ >= 0) {
    // The count stays 0, which asks the driver to free its buffers; they are unmapped above first.
    v4l2_requestbuffers release{};
    release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    release.memory = V4L2_MEMORY_MMAP;
    io_->ioctl(fd_, VIDIOC_REQBUFS, &release);
    io_->close(fd_);
  }
  fd_ = -1;
}

bool V4l2CaptureSession::start() {
  if (running_.load() || fd_ < 0) return running_.load();
  // Every buffer must be queued before streaming starts, since the driver can fill only queued
  // ones.
  for (std::uint32_t index = 0; index < buffers_.size(); ++index) {
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = index;
    if (io_->ioctl(fd_, VIDIOC_QBUF, &buffer) != 0) return false;
  }
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (io_->ioctl(fd_, VIDIOC_STREAMON, &type) != 0) return false;
  stopping_ = false;
  streamError_ = 0;
  encoded_.reopen();
  decoded_.reopen();
  // Set before the threads exist, so that an early stream failure, which clears it in
  // deliverLoop(), is not overwritten.
  running_ = true;
  captureThread_ = std::thread([this] { captureLoop(); });
  decodeThread_ = std::thread([this] { decodeLoop(); });
  deliverThread_ = std::thread([this] { deliverLoop(); });
  NameThread(captureThread_, "v4l2 capture");
  NameThread(decodeThread_, "mjpeg decode");
  NameThread(deliverThread_, "sample buffer d");
  return true;
}

void V4l2CaptureSession::stop() {
  // Tests the thread rather than running_, because after a stream failure running_ is already
  // false while the threads still have to be joined.
  if (!captureThread_.joinable()) return;
  stopping_ = true;
  // Each producer is joined before its mailbox is closed; a put() into a closed mailbox would come
  // back and be counted as a drop. Closing then wakes the consumer so that it can be joined in
  // turn.
  captureThread_.join();
  encoded_.close();
  decodeThread_.join();
  decoded_.close();
  deliverThread_.join();
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // Stopping the stream also takes all buffers off the driver's queues, so the next start() can
  // queue them again.
  if (fd_ >= 0) io_->ioctl(fd_, VIDIOC_STREAMOFF, &type);
  running_ = false;
}

V4l2CaptureSession::Encoded V4l2CaptureSession::spareEncoded() {
  std::lock_guard lock(spareMutex_);
  // With no spare left the caller gets an empty one, which allocates when filled.
  if (spare_.empty()) return {};
  Encoded encoded = std::move(spare_.back());
  spare_.pop_back();
  return encoded;
}

void V4l2CaptureSession::recycle(Encoded encoded) {
  std::lock_guard lock(spareMutex_);
  spare_.push_back(std::move(encoded));
}

void V4l2CaptureSession::captureLoop() {
  while (!stopping_.load()) {
    const int ready = io_->pollReadable(fd_, kPollMilliseconds);
    if (ready == 0) continue;
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (ready < 0 || io_->ioctl(fd_, VIDIOC_DQBUF, &buffer) != 0) {
      // The device is opened non-blocking, so a readable poll may still find no buffer; that is
      // not a failure.
      if (ready > 0 && errno == EAGAIN) continue;
      streamError_ = errno != 0 ? errno : EIO;
      break;
    }
    if (buffer.index < buffers_.size() && (buffer.flags & V4L2_BUF_FLAG_ERROR) == 0 &&
        buffer.bytesused <= buffers_[buffer.index].length) {
      Encoded encoded = spareEncoded();
      const auto* bytes = static_cast<const std::uint8_t*>(buffers_[buffer.index].address);
      // Copied before the buffer is requeued below, as the driver may overwrite it from then on.
      encoded.bytes.assign(bytes, bytes + buffer.bytesused);
      encoded.timestamp = std::chrono::seconds(buffer.timestamp.tv_sec) +
                          std::chrono::microseconds(buffer.timestamp.tv_usec);
      if (auto replaced = encoded_.put(std::move(encoded))) {
        ++dropped_;
        ++pendingDrops_;
        recycle(std::move(*replaced));
      }
    } else {
      ++corrupt_;
    }
    // Damaged buffers go back as well; otherwise each would leave the driver with one fewer to
    // fill.
    if (io_->ioctl(fd_, VIDIOC_QBUF, &buffer) != 0) {
      streamError_ = errno != 0 ? errno : EIO;
      break;
    }
  }
  // Nothing more will come: let the later stages finish what they hold and end.
  if (streamError_.load() != 0) encoded_.close();
}

void V4l2CaptureSession::decodeLoop() {
  while (auto encoded = encoded_.take()) {
    auto frame = pool_->Obtain();
    const auto result = frame ? decoder_.decode(encoded->bytes, *frame) : MjpegDecoder::Result::Unsupported;
    const auto timestamp = encoded->timestamp;
    // Returned before the result is checked, so a failed decode gives its buffer back too.
    recycle(std::move(*encoded));
    if (result != MjpegDecoder::Result::Decoded) {
      ++corrupt_;
      continue;
    }
    // Only decoded frames take a number, so corrupt ones leave no gap, while a frame replaced in
    // the mailbox does.
    frame->setSequence(++sequence_);
    if (auto replaced = decoded_.put(Decoded{std::move(frame), timestamp})) {
      ++dropped_;
      ++pendingDrops_;
    }
  }
  if (streamError_.load() != 0) decoded_.close();
}

void V4l2CaptureSession::deliverLoop() {
  while (auto decoded = decoded_.take()) {
    CaptureDelegate* delegate = delegate_.load();
    // Takes the drops of both earlier stages in one step, so each is reported once and before the
    // next frame. Without a delegate they are discarded.
    for (int drops = pendingDrops_.exchange(0); drops > 0 && delegate != nullptr; --drops) delegate->didDrop();
    if (delegate != nullptr) delegate->didOutput(decoded->frame, decoded->timestamp);
  }
  const int error = streamError_.load();
  // Cleared before didStop(), so the delegate sees the session as not running. A stop() already
  // under way suppresses the call.
  if (error != 0) running_ = false;
  if (error != 0 && !stopping_.load()) {
    if (CaptureDelegate* delegate = delegate_.load()) delegate->didStop(error);
  }
}
