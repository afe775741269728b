#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "ipc/RelayMessage.h"
#include "ipc/RelayTransport.h"
#include "ipc/UniqueFd.h"

// A client's two sockets to the relay: the connection it opened to the relay's path (messages
// to the relay) and the local end of its endpoint pair (the relay's connect-back: messages from
// the relay). One-way both ways; nothing is answered.
//
// Threads: one thread may send while another receives; sends from two threads need the
// caller's own lock.
class RelayConnection {
 public:
  enum class Role { Studio, Camera };

  // Connects to the relay at `path` and checks that it runs as this process's user. Null, with
  // `error` set, when the relay is absent, unreachable or another user's.
  static std::unique_ptr<RelayConnection> Open(const std::string& path, std::string& error);

  // Sends registerAsStudio: or registerAsCamera: with a fresh endpoint; a later registration
  // replaces the earlier endpoint (whose end here is closed). False when it could not be sent.
  bool registerAs(Role role);

  SendStatus send(const RelayMessage& message, std::chrono::milliseconds wait = std::chrono::milliseconds{0});
  SendStatus send(RelayMessageType type, std::chrono::milliseconds wait = std::chrono::milliseconds{0});

  // One message from the relay's connect-back, waiting up to `timeout` (WouldBlock when none).
  // Closed when the relay has dropped the endpoint; Failed before any registration.
  Received receive(std::chrono::milliseconds timeout);

  int relaySocket() const { return relay_.get(); }
  // -1 before registration.
  int callbackSocket() const { return callback_.get(); }

 private:
  explicit RelayConnection(UniqueFd relay) : relay_(std::move(relay)) {}

  UniqueFd relay_;
  UniqueFd callback_;
};
