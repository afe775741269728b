/*
 * Recycles layout results under a mutex; Take empties a recycled one outside the lock, when no one
 * else can reach it, and Give ignores null.
 */
#include "LayoutResultPool.h"

#include <utility>

std::shared_ptr<LayoutResult> LayoutResultPool::Take() {
  std::shared_ptr<LayoutResult> result;
  {
    std::lock_guard lock(mutex_);
    if (!free_.empty()) {
      result = std::move(free_.back());
      free_.pop_back();
    }
  }
  if (!result) return std::make_shared<LayoutResult>();
  result->Clear();
  return result;
}

void LayoutResultPool::Give(std::shared_ptr<LayoutResult> result) {
  if (!result) return;
  std::lock_guard lock(mutex_);
  free_.push_back(std::move(result));
}
