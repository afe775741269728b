#include "dispatch/SerialQueue.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <utility>

struct SerialQueue::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> work;
  bool stopping = false;
  std::thread::id worker_id;
  std::string name;
};

namespace {

// Thread names hold at most 15 characters; the reverse-domain prefix carries no information.
std::string ThreadName(const std::string& name) {
  std::string shortened = name.rfind("com.", 0) == 0 ? name.substr(4) : name;
  return shortened.substr(0, 15);
}

}  // namespace

SerialQueue::SerialQueue(std::string name) : name_(std::move(name)), state_(std::make_shared<State>()) {
  state_->name = name_;
  // The worker id is published under the mutex before any work can run.
  std::unique_lock lock(state_->mutex);
  worker_ = std::thread(&SerialQueue::Run, state_);
  state_->worker_id = worker_.get_id();
}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_all();
  if (!worker_.joinable()) return;
  if (worker_.get_id() == std::this_thread::get_id()) {
    worker_.detach();  // destroyed by its own work: the worker finishes on its own state
  } else {
    worker_.join();
  }
}

bool SerialQueue::Post(std::function<void()> work) {
  if (!work) return false;
  // The work may destroy this queue as soon as it is queued; only the shared state is used after.
  const std::shared_ptr<State> state = state_;
  {
    std::lock_guard lock(state->mutex);
    if (state->stopping) return false;
    state->work.push_back(std::move(work));
  }
  state->wake.notify_one();
  return true;
}

bool SerialQueue::PostAndWait(std::function<void()> work) {
  if (!work) return false;
  if (IsCurrent()) {
    work();
    return true;
  }
  std::packaged_task<void()> task(std::move(work));
  std::future<void> done = task.get_future();
  auto shared_task = std::make_shared<std::packaged_task<void()>>(std::move(task));
  if (!Post([shared_task] { (*shared_task)(); })) return false;
  done.get();  // rethrows what the work threw
  return true;
}

bool SerialQueue::IsCurrent() const {
  std::lock_guard lock(state_->mutex);
  return state_->worker_id == std::this_thread::get_id();
}

void SerialQueue::Run(std::shared_ptr<State> state) {
  pthread_setname_np(pthread_self(), ThreadName(state->name).c_str());
  std::unique_lock lock(state->mutex);
  for (;;) {
    state->wake.wait(lock, [&] { return state->stopping || !state->work.empty(); });
    if (state->work.empty()) return;  // stopping and drained
    std::function<void()> next = std::move(state->work.front());
    state->work.pop_front();
    lock.unlock();
    try {
      next();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "[%s] posted work threw: %s\n", state->name.c_str(), e.what());
    } catch (...) {
      std::fprintf(stderr, "[%s] posted work threw\n", state->name.c_str());
    }
    next = nullptr;  // release what the work captured before waiting again
    lock.lock();
  }
}
