#include "PixelBufferPool.h"

#include <mutex>
#include <vector>

// The pool keeps a reference to every buffer it made. A buffer nobody else holds (use count 1)
// is free; only the pool can raise that count again, under its lock, so the test is reliable and
// handing one out allocates nothing.
struct PixelBufferPool::Shelf {
  std::mutex mutex;
  std::vector<std::shared_ptr<PixelBuffer>> buffers;
};

PixelBufferPool::PixelBufferPool(PixelFormat format, int width, int height, PixelBacking backing)
    : format_(format), width_(width), height_(height), backing_(backing), shelf_(std::make_shared<Shelf>()) {}

PixelBufferPool::~PixelBufferPool() = default;

std::shared_ptr<PixelBuffer> PixelBufferPool::Obtain() {
  std::lock_guard lock(shelf_->mutex);
  auto& buffers = shelf_->buffers;
  for (auto it = buffers.begin(); it != buffers.end();) {
    if (it->use_count() != 1) {
      ++it;
    } else if ((*it)->isSealed()) {
      // Sent to another process, which may still read it: it is never drawn into again.
      it = buffers.erase(it);
    } else {
      return *it;
    }
  }
  auto buffer = PixelBuffer::Create(format_, width_, height_, backing_);
  if (buffer) shelf_->buffers.push_back(buffer);
  return buffer;
}

int PixelBufferPool::allocatedCount() const {
  std::lock_guard lock(shelf_->mutex);
  return static_cast<int>(shelf_->buffers.size());
}
