#include "hid/HidThread.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <utility>

struct HidThread::State {
  explicit State(const Clock& c) : clock(c) {}
  const Clock& clock;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> work;
  struct Timer {
    std::chrono::microseconds due;
    std::chrono::milliseconds repeat;
    std::shared_ptr<std::function<void()>> work;
  };
  std::map<TimerId, Timer> timers;
  TimerId next_id = 1;
  bool stopping = false;
  std::thread::id thread_id;
  std::string name;
};

HidThread::HidThread(std::string name, const Clock& clock) : state_(std::make_shared<State>(clock)) {
  state_->name = std::move(name);
  std::unique_lock lock(state_->mutex);
  thread_ = std::thread(&HidThread::Run, state_);
  state_->thread_id = thread_.get_id();
}

HidThread::~HidThread() {
  Stop();
  if (thread_.joinable()) thread_.detach();  // only when stopped from its own thread
}

void HidThread::Post(std::function<void()> work) {
  if (!work) return;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return;
    state_->work.push_back(std::move(work));
  }
  state_->wake.notify_one();
}

HidRunLoop::TimerId HidThread::Schedule(std::chrono::milliseconds delay, std::chrono::milliseconds repeat,
                                        std::function<void()> work) {
  TimerId id = 0;
  {
    std::lock_guard lock(state_->mutex);
    id = state_->next_id++;
    if (state_->stopping || !work) return id;
    const auto due = state_->clock.Now() + std::chrono::duration_cast<std::chrono::microseconds>(delay);
    state_->timers[id] = State::Timer{due, repeat, std::make_shared<std::function<void()>>(std::move(work))};
  }
  state_->wake.notify_one();
  return id;
}

void HidThread::Cancel(TimerId timer) {
  std::lock_guard lock(state_->mutex);
  state_->timers.erase(timer);
}

void HidThread::Stop() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->work.clear();
    state_->timers.clear();
  }
  state_->wake.notify_all();
  if (thread_.joinable() && !IsCurrent()) thread_.join();
}

bool HidThread::IsCurrent() const { return std::this_thread::get_id() == state_->thread_id; }

void HidThread::Run(std::shared_ptr<State> state) {
  {
    std::lock_guard lock(state->mutex);  // waits until the constructor published the id
    pthread_setname_np(pthread_self(), state->name.substr(0, 15).c_str());
  }
  std::unique_lock lock(state->mutex);
  while (!state->stopping) {
    std::function<void()> job;
    if (!state->work.empty()) {
      job = std::move(state->work.front());
      state->work.pop_front();
    } else {
      // The earliest due timer; ties go to the older timer.
      auto next = state->timers.end();
      for (auto it = state->timers.begin(); it != state->timers.end(); ++it) {
        if (next == state->timers.end() || it->second.due < next->second.due) next = it;
      }
      if (next == state->timers.end()) {
        state->wake.wait(lock);
        continue;
      }
      const auto now = state->clock.Now();
      if (next->second.due > now) {
        state->wake.wait_for(lock, next->second.due - now);
        continue;
      }
      std::shared_ptr<std::function<void()>> timer_work = next->second.work;
      if (next->second.repeat.count() > 0) {
        next->second.due += next->second.repeat;
        if (next->second.due < now) next->second.due = now;  // never fire in a burst after a stall
      } else {
        state->timers.erase(next);
      }
      job = [timer_work] { (*timer_work)(); };
    }
    lock.unlock();
    try {
      job();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s: work failed: %s\n", state->name.c_str(), error.what());
    } catch (...) {
      std::fprintf(stderr, "%s: work failed\n", state->name.c_str());
    }
    job = nullptr;
    lock.lock();
  }
}
