#pragma once

#include <cstddef>
#include <deque>
#include <functional>

#include "Manager/CameraManagerTypes.h"

// The camera control commands, first in first out, one transfer at a time. A new command of a
// mode already waiting replaces the last waiting one whose value differs (the newest value wins;
// the command in flight is never removed); a command equal to every queued one of its mode is
// dropped. Main thread only.
class UVCCommandQueue {
 public:
  // Starts the transfer for `event`; the transfer must call `done` (on the main thread) exactly
  // once, after which the head is removed and the next command starts.
  using Transfer = std::function<void(const UVCEvent& event, std::function<void()> done)>;

  explicit UVCCommandQueue(Transfer transfer) : transfer_(std::move(transfer)) {}

  void enqueueUVCEvent(UVCMode mode, float value);
  void checkUVCQueue();

  bool inCheckUVCProcess() const { return inCheckUVCProcess_; }
  const std::deque<UVCEvent>& uvcQueue() const { return uvcQueue_; }

 private:
  void finishHead(std::size_t generation);

  Transfer transfer_;
  std::deque<UVCEvent> uvcQueue_;
  bool inCheckUVCProcess_ = false;
  std::size_t generation_ = 0;
};
