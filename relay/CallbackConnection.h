#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "ipc/RelayMessage.h"
#include "ipc/UniqueFd.h"

// The relay's connect-back to one peer: the endpoint the peer sent when it registered. Sends
// never wait. A frame meets a full queue and is dropped for this peer only; a control message
// (stream state, resolution, stop) is kept, in order, and goes out once the peer reads again
// (flush()). Once the peer has gone every send is dropped.
class CallbackConnection {
 public:
  explicit CallbackConnection(UniqueFd endpoint);

  int fd() const { return fd_.get(); }

  void sendFrame(const RelayMessage& frame);
  void sendControl(RelayMessage message);
  // Sends what is kept; answers whether something is still kept.
  bool flush();
  bool hasPending() const { return !pending_.empty(); }
  bool isClosed() const { return closed_; }
  std::uint64_t droppedFrames() const { return dropped_frames_; }

  // Control messages kept for a peer that does not read; beyond this the newest are dropped.
  static constexpr std::size_t kMaxPending = 64;

 private:
  UniqueFd fd_;
  std::deque<RelayMessage> pending_;
  bool closed_ = false;
  std::uint64_t dropped_frames_ = 0;
};
