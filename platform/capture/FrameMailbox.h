#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

// A one-slot hand-off between two threads where only the newest item matters: put() replaces a
// waiting item and gives the replaced one back (the caller counts it as dropped), take() waits
// for an item or for close(). After close() put() refuses and take() returns nothing.
template <typename T>
class FrameMailbox {
 public:
  // The item put() replaced, or nothing. When closed, the item is handed back unchanged.
  std::optional<T> put(T item) {
    std::optional<T> replaced;
    {
      std::lock_guard lock(mutex_);
      if (closed_) return std::optional<T>(std::move(item));
      if (slot_) replaced = std::move(slot_);
      slot_ = std::move(item);
    }
    ready_.notify_one();
    return replaced;
  }

  std::optional<T> take() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return closed_ || slot_.has_value(); });
    if (closed_) return std::nullopt;
    std::optional<T> item = std::move(slot_);
    slot_.reset();
    return item;
  }

  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      slot_.reset();
    }
    ready_.notify_all();
  }

  void reopen() {
    std::lock_guard lock(mutex_);
    closed_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<T> slot_;
  bool closed_ = false;
};
