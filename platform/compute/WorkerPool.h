#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

// A fixed set of worker threads that split one range of rows between them and the caller.
// run() blocks until every part is done, so a pass that uses it is as synchronous as a
// single-threaded loop. Callers from several threads take turns (one job at a time); the job
// itself must not call run() on the same pool. The body must not throw. Allocates nothing per
// job.
class WorkerPool {
 public:
  // threads: how many threads take part, the caller included; at least 1.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int threadCount() const { return thread_count_; }

  // Calls body(begin, end, worker) over disjoint parts of [0, count) that together cover it;
  // `worker` is in [0, threadCount()) and no two parts with the same worker run at once, so it
  // can index per-worker scratch memory. Parts are at least `grain` long (except the last).
  template <typename Body>
  void run(int count, int grain, Body&& body) {
    using Fn = std::remove_reference_t<Body>;
    runErased(count, grain, &body, [](void* self, int begin, int end, int worker) {
      (*static_cast<Fn*>(self))(begin, end, worker);
    });
  }

 private:
  using Trampoline = void (*)(void*, int, int, int);
  void runErased(int count, int grain, void* body, Trampoline call);
  void workerLoop(int worker);
  void takeParts(int worker);

  const int thread_count_;
  std::mutex caller_mutex_;  // one job at a time
  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  std::uint64_t generation_ = 0;
  int busy_workers_ = 0;
  bool stopping_ = false;
  // The current job; written under mutex_ before a generation starts.
  void* body_ = nullptr;
  Trampoline call_ = nullptr;
  int count_ = 0;
  int chunk_ = 1;
  int next_ = 0;  // next part's start, under mutex_
  std::vector<std::thread> threads_;
};
