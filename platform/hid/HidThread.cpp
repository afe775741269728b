/*
 * Runs posted jobs and due timers one at a time on a single thread, with the data both sides touch
 * kept in a shared `State` behind one mutex. Post and Schedule add to it and wake the loop; Run
 * takes one job under the lock, runs it unlocked, then looks again. Stop sets `stopping` and
 * empties both queues, so Run leaves after the job in hand.
 */
#include "hid/HidThread.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

#include "hid/HidTimerTable.h"

struct HidThread::State {
  explicit State(const Clock& c) : clock(c) {}
  const Clock& clock;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> work;
  HidTimerTable timers;
  bool stopping = false;
  std::thread::id thread_id;
  std::string name;
};

HidThread::HidThread(std::string name, const Clock& clock) : state_(std::make_shared<State>(clock)) {
  state_->name = std::move(name);
  // Held until the id is stored, so the new thread cannot run a job before IsCurrent can recognise
  // it.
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
    // The table still hands out a fresh id here, so the caller gets a non-zero value that Cancel
    // ignores.
    if (state_->stopping || !work) return state_->timers.Add({}, repeat, nullptr);
    const auto due = state_->clock.Now() + std::chrono::duration_cast<std::chrono::microseconds>(delay);
    id = state_->timers.Add(due, repeat, std::move(work));
  }
  state_->wake.notify_one();
  return id;
}

void HidThread::Cancel(TimerId timer) {
  std::lock_guard lock(state_->mutex);
  state_->timers.Cancel(timer);
}

void HidThread::Stop() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->work.clear();
    state_->timers.Clear();
  }
  state_->wake.notify_all();
  // A thread cannot join itself: when a job calls Stop, the loop ends once that job returns.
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
      const auto due = state->timers.NextDue();
      if (!due) {
        state->wake.wait(lock);
        continue;
      }
      const auto now = state->clock.Now();
      if (*due > now) {
        // Waking may also mean new work, an earlier timer or a stop, so the loop looks at
        // everything again.
        state->wake.wait_for(lock, *due - now);
        continue;
      }
      job = state->timers.TakeDue(now, HidTimerTable::MissedPeriods::kSkip);
    }
    // Unlocked so that the job itself may call Post, Schedule or Cancel.
    lock.unlock();
    try {
      job();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s: work failed: %s\n", state->name.c_str(), error.what());
    } catch (...) {
      std::fprintf(stderr, "%s: work failed\n", state->name.c_str());
    }
    // Destroys the job's captures before locking again, as their destructors may call back into
    // the loop.
    job = nullptr;
    lock.lock();
  }
}
