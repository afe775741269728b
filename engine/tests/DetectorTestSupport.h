#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "IKETREL_DETECTOR.h"
#include "ObjectDetector/DetectorImp.h"

// Counts OnDetectDone and lets a test wait for the n-th one.
class DoneCounter : public DetectCallback {
 public:
  void OnDetectDone() override {
    std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
  }
  bool WaitFor(int n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return count_ >= n; });
  }
  int count() {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

// Waits (bounded) for a condition that another thread makes true.
inline bool Eventually(const std::function<bool()>& condition) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::yield();
  }
  return true;
}

// A back-end whose results and outcome the test sets; Do waits until the gate opens, so that
// frames queue up meanwhile.
class ScriptedBackend : public DetectorImp {
 public:
  struct Script {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    std::vector<bool> outcomes;  // one per call; true once they run out
    std::vector<rect> results;
    int calls = 0;

    void Open() {
      std::lock_guard lock(mutex);
      open = true;
      changed.notify_all();
    }
  };

  explicit ScriptedBackend(std::shared_ptr<Script> script) : script_(std::move(script)) {}
  bool Init(Ketrel_Detect_Model, float) override { return true; }
  bool Do(std::vector<rect>& out, cv::Mat, bool) override {
    std::unique_lock lock(script_->mutex);
    script_->changed.wait(lock, [&] { return script_->open; });
    const size_t call = static_cast<size_t>(script_->calls++);
    out = script_->results;
    return call < script_->outcomes.size() ? script_->outcomes[call] : true;
  }
  void SetDetectRects(std::vector<rect>&) override {}

 private:
  std::shared_ptr<Script> script_;
};
