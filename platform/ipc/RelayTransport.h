#pragma once

#include <chrono>

#include "ipc/RelayMessage.h"

// Sending and receiving relay records on a SOCK_SEQPACKET socket, with at most one descriptor
// beside each record. Safe to call from any thread on different sockets; one socket's sends (or
// receives) must not interleave from two threads.
enum class SendStatus {
  Sent,
  WouldBlock,  // the peer's queue is full: nothing was sent
  // The kernel holds as many descriptors in flight for this user as the sender may open
  // (ETOOMANYREFS): nothing was sent; the connection stays.
  TooManyInFlight,
  Closed,      // the peer has gone
  Failed,      // any other error (bad socket, encoding)
};

// Never blocks when `wait` is zero; otherwise waits up to `wait` for room in the queue.
// Never raises SIGPIPE. The message's own descriptor is sent as a duplicate by the kernel and
// stays the caller's.
SendStatus SendRelayMessage(int socket, const RelayMessage& message,
                            std::chrono::milliseconds wait = std::chrono::milliseconds{0});

enum class ReceiveStatus {
  Message,     // `message` holds a well-formed record, with its descriptor attached
  Malformed,   // `error` says why; any descriptors that came with it are closed
  Closed,      // end of stream or a reset
  WouldBlock,  // nothing waiting (non-blocking socket or MSG_DONTWAIT)
  Failed,
};

struct Received {
  ReceiveStatus status = ReceiveStatus::Failed;
  WireError error = WireError::None;
  RelayMessage message;
};

// Reads one record without blocking. Descriptors arrive close-on-exec.
Received ReceiveRelayMessage(int socket);
// Waits up to `timeout` for a record (WouldBlock when none came).
Received ReceiveRelayMessage(int socket, std::chrono::milliseconds timeout);
