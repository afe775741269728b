#pragma once

#include <memory>

#include "PixelBuffer.h"

// Shared-memory buffers of one format and size that nobody has held before, for pictures that
// leave the process and so are never drawn into again. The kernel's page work for a new buffer
// (making, zeroing and mapping every page, then freeing them) costs milliseconds a frame; the
// source does it ahead on a thread of its own: the buffer taken is ready to draw into without a
// fault, and a buffer its last holder lets go is freed on that thread (by the holder itself
// once the source has gone).
//
// Thread-safe. Buffers may outlive the source.
class FreshBufferSource {
 public:
  FreshBufferSource(PixelFormat format, int width, int height);
  ~FreshBufferSource();
  FreshBufferSource(const FreshBufferSource&) = delete;
  FreshBufferSource& operator=(const FreshBufferSource&) = delete;

  // A buffer of its own: a ready one when there is one, else one made now. Null when none can
  // be made (see PixelBuffer::Create).
  std::shared_ptr<PixelBuffer> take();

  PixelFormat format() const { return format_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Buffers kept ready.
  static constexpr std::size_t kReady = 2;

 private:
  struct Worker;

  PixelFormat format_;
  int width_;
  int height_;
  std::shared_ptr<Worker> worker_;
};
