#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "LayoutResult.h"

// The layout results in use: the layout step takes one each frame and its delivery gives it
// back once the layout closure has read it, so that warm frames reuse the same few results.
// Any thread.
class LayoutResultPool {
 public:
  // An empty result: one given back earlier, or a new one when every result is still out.
  std::shared_ptr<LayoutResult> Take();
  // The caller must hold the only reference.
  void Give(std::shared_ptr<LayoutResult> result);

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<LayoutResult>> free_;
};
