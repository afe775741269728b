#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "dispatch/Clock.h"
#include "ipc/RelayMessage.h"
#include "ipc/RelayTransport.h"
#include "ipc/UniqueFd.h"
#include "log/SystemLogSink.h"

// The relay's connect-back to one peer: the endpoint the peer sent when it registered. Sends
// never wait, and the relay puts at most kRecordsInFlight records into the peer's queue (the
// kernel's count of unread bytes, SIOCOUTQ, tells how many wait there): a record that finds no
// room is kept, to go once the peer has read. Of what is kept only the newest of each kind
// matters, so a newer frame, stream state or size replaces the kept one of its kind and only one
// stop notice is kept; kept records go in the order they came. A replaced frame counts as
// dropped. Frames a peer has not read cannot be taken back; this bound keeps a slow or stuck
// peer from pinning more than a few frames (and the user's descriptors in flight).
//
// Once the peer has gone every send is dropped. Threads: the relay's loop thread only.
class CallbackConnection {
 public:
  CallbackConnection(UniqueFd endpoint, const Clock& clock, SystemLogSink& log, std::string peerUUID);

  int fd() const { return fd_.get(); }

  // The frame message's descriptor stays the caller's; a kept frame holds a duplicate.
  void sendFrame(const RelayMessage& frame);
  void sendControl(RelayMessage message);
  // Sends what is kept while there is room, and notes whether the peer has read since.
  void flush();
  bool hasKept() const { return !kept_.empty(); }
  bool isClosed() const { return closed_; }
  // Records wait in the peer's queue and it has taken none of them for kStalledPeerTimeout.
  bool isStalled() const;
  std::uint64_t droppedFrames() const { return dropped_frames_; }

  static constexpr std::size_t kRecordsInFlight = 2;
  static constexpr std::chrono::seconds kStalledPeerTimeout{5};

 private:
  // Unread bytes in the peer's queue, and whether the peer has read since the last look.
  int observeQueue();
  bool hasRoom();
  // Sends one record, learning what a record takes in the queue; a gone peer closes this.
  SendStatus transmit(const RelayMessage& message);
  // Sends the front of kept_; false when it must wait.
  bool sendFront();
  void keep(RelayMessage message);

  UniqueFd fd_;
  const Clock& clock_;
  SystemLogSink& log_;
  std::string peer_uuid_;
  std::deque<RelayMessage> kept_;
  bool closed_ = false;
  bool coalescing_logged_ = false;
  std::uint64_t dropped_frames_ = 0;
  int record_bytes_ = 0;  // the most one record was seen to take in the queue; 0 until seen
  int last_queued_ = 0;
  std::chrono::microseconds last_progress_;
};
