#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "dispatch/MainQueue.h"

// A value whose writers may be on any thread and whose readers are closures run on the main
// queue. Every write posts one delivery (no comparison with the old value); a delivery calls
// each closure registered at that moment, in order, with the value current at the call, so two
// quick writes give two deliveries of the latest value. Nothing is called inside a write or a
// registration. Closures are never removed: one whose owner may go first captures it weakly.
// Owned by shared_ptr: a pending delivery keeps the observable alive. The main queue must
// outlive it.
template <typename T>
class Observable : public std::enable_shared_from_this<Observable<T>> {
 public:
  using Closure = std::function<void(T)>;

  static std::shared_ptr<Observable> create(MainQueue& mainQueue, T initial) {
    return std::shared_ptr<Observable>(new Observable(mainQueue, std::move(initial)));
  }

  T value() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

  void setValue(T value) {
    {
      std::lock_guard lock(mutex_);
      value_ = std::move(value);
    }
    notifyValueChanged();
  }

  // Changes the value in place under the lock, then notifies like a write.
  template <typename Change>
  void modifyValue(Change&& change) {
    {
      std::lock_guard lock(mutex_);
      std::forward<Change>(change)(value_);
    }
    notifyValueChanged();
  }

  // Appends a closure; an empty one is kept in its place and skipped.
  void addValueChanged(Closure closure) {
    std::lock_guard lock(mutex_);
    valueChanged_.push_back(std::move(closure));
  }

 private:
  Observable(MainQueue& mainQueue, T initial) : mainQueue_(mainQueue), value_(std::move(initial)) {}

  void notifyValueChanged() {
    mainQueue_.Post([self = this->shared_from_this()] { self->deliver(); });
  }

  void deliver() {
    std::vector<Closure> closures;
    {
      std::lock_guard lock(mutex_);
      closures = valueChanged_;
    }
    for (const auto& closure : closures) {
      if (!closure) continue;
      closure(value());  // outside the lock: a closure may write or register
    }
  }

  MainQueue& mainQueue_;
  mutable std::mutex mutex_;
  T value_;
  std::vector<Closure> valueChanged_;
};
