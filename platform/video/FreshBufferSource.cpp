#include "FreshBufferSource.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

struct FreshBufferSource::Worker {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::shared_ptr<PixelBuffer>> ready;
  std::vector<std::shared_ptr<PixelBuffer>> retired;
  bool stopping = false;
  std::thread thread;

  void retire(std::shared_ptr<PixelBuffer> buffer) {
    {
      std::lock_guard lock(mutex);
      retired.push_back(std::move(buffer));
    }
    wake.notify_one();
  }
};

namespace {

std::shared_ptr<PixelBuffer> MakeReady(PixelFormat format, int width, int height) {
  auto buffer = PixelBuffer::Create(format, width, height, PixelBacking::Memfd);
  if (buffer) buffer->prefault();
  return buffer;
}

}  // namespace

FreshBufferSource::FreshBufferSource(PixelFormat format, int width, int height)
    : format_(format), width_(width), height_(height), worker_(std::make_shared<Worker>()) {
  Worker* worker = worker_.get();
  worker->thread = std::thread([worker, format, width, height] {
    std::unique_lock lock(worker->mutex);
    for (;;) {
      worker->wake.wait(lock, [&] {
        return worker->stopping || !worker->retired.empty() || worker->ready.size() < kReady;
      });
      if (worker->stopping) return;
      auto retired = std::move(worker->retired);
      worker->retired.clear();
      const bool short_of_ready = worker->ready.size() < kReady;
      lock.unlock();
      retired.clear();  // the pages go here, not on the thread that let the buffer go
      std::shared_ptr<PixelBuffer> made = short_of_ready ? MakeReady(format, width, height) : nullptr;
      lock.lock();
      if (made) worker->ready.push_back(std::move(made));
      else if (short_of_ready) return;  // nothing can be made: take() makes its own
    }
  });
}

FreshBufferSource::~FreshBufferSource() {
  {
    std::lock_guard lock(worker_->mutex);
    worker_->stopping = true;
  }
  worker_->wake.notify_one();
  worker_->thread.join();
}

std::shared_ptr<PixelBuffer> FreshBufferSource::take() {
  std::shared_ptr<PixelBuffer> buffer;
  {
    std::lock_guard lock(worker_->mutex);
    if (!worker_->ready.empty()) {
      buffer = std::move(worker_->ready.front());
      worker_->ready.pop_front();
    }
  }
  worker_->wake.notify_one();
  if (!buffer) buffer = PixelBuffer::Create(format_, width_, height_, PixelBacking::Memfd);
  if (!buffer) return nullptr;
  // The holders share the buffer through this handle; the last one hands it back to be freed.
  PixelBuffer* raw = buffer.get();
  std::weak_ptr<Worker> worker = worker_;
  return std::shared_ptr<PixelBuffer>(raw, [buffer = std::move(buffer), worker](PixelBuffer*) mutable {
    if (auto alive = worker.lock()) alive->retire(std::move(buffer));
  });
}
