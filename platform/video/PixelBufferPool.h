#pragma once

#include <memory>

#include "PixelBuffer.h"

// Buffers of one format and size, reused: a buffer obtained from the pool is free again once its
// last outside holder lets go; buffers still held when the pool goes are freed by their last
// holder. A buffer that was sealed (sent to another process) leaves the pool instead of coming
// back. Thread-safe; Obtain allocates nothing once the pool has enough buffers.
class PixelBufferPool {
 public:
  PixelBufferPool(PixelFormat format, int width, int height, PixelBacking backing = PixelBacking::Heap);
  ~PixelBufferPool();
  PixelBufferPool(const PixelBufferPool&) = delete;
  PixelBufferPool& operator=(const PixelBufferPool&) = delete;

  // A free buffer, or a new one; null when none can be made (see PixelBuffer::Create). Buffers
  // keep their last pixels and sequence.
  std::shared_ptr<PixelBuffer> Obtain();

  PixelFormat format() const { return format_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Buffers made so far (free and in use).
  int allocatedCount() const;

 private:
  struct Shelf;

  PixelFormat format_;
  int width_;
  int height_;
  PixelBacking backing_;
  std::shared_ptr<Shelf> shelf_;
};
