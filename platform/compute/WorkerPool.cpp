/*
 * Splits [0, count) into parts that the caller and thread_count_ - 1 waiting threads take in turn.
 * runErased publishes the job under mutex_ and raises generation_, which wakes the threads; the
 * caller works as worker 0 and then waits until busy_workers_ is zero, so the body outlives its
 * last use.
 */
#include "WorkerPool.h"

#include <algorithm>

WorkerPool::WorkerPool(int threads) : thread_count_(std::max(1, threads)) {
  threads_.reserve(static_cast<std::size_t>(thread_count_ - 1));
  for (int worker = 1; worker < thread_count_; ++worker) threads_.emplace_back([this, worker] { workerLoop(worker); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  start_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void WorkerPool::runErased(int count, int grain, void* body, Trampoline call) {
  if (count <= 0) return;
  std::lock_guard caller(caller_mutex_);
  // A job within one grain skips the hand-off; caller_mutex_ still keeps two callers from being
  // worker 0 together.
  if (thread_count_ == 1 || count <= grain) {
    call(body, 0, count, 0);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    body_ = body;
    call_ = call;
    count_ = count;
    // A few parts per thread balance uneven rows without much hand-off.
    chunk_ = std::max(std::max(1, grain), (count + thread_count_ * 4 - 1) / (thread_count_ * 4));
    next_ = 0;
    // Counts threads that may find no part left too, so none still reads this job when the next is
    // written.
    busy_workers_ = thread_count_ - 1;
    ++generation_;
  }
  start_.notify_all();
  takeParts(0);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return busy_workers_ == 0; });
}

void WorkerPool::takeParts(int worker) {
  for (;;) {
    int begin;
    int end;
    {
      std::lock_guard lock(mutex_);
      if (next_ >= count_) return;
      begin = next_;
      end = std::min(count_, begin + chunk_);
      next_ = end;
    }
    call_(body_, begin, end, worker);
  }
}

void WorkerPool::workerLoop(int worker) {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      start_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
    }
    takeParts(worker);
    {
      std::lock_guard lock(mutex_);
      if (--busy_workers_ == 0) done_.notify_one();
    }
  }
}
