/*
 * Opens a client's connection to the relay, then hands over one end of a fresh socket pair on
 * which the relay's messages come back. Open comes first, then registerAs; until that succeeds,
 * receive has no socket to read.
 */
#include "ipc/RelayConnection.h"

#include <unistd.h>

#include "ipc/PeerCredentials.h"
#include "ipc/RelaySocket.h"

std::unique_ptr<RelayConnection> RelayConnection::Open(const std::string& path, std::string& error) {
  SocketResult socket = ConnectToRelay(path);
  if (!socket.fd) {
    error = socket.error;
    return nullptr;
  }
  // Checked before the object exists, so no message is ever sent to another user's relay.
  if (!PeerIsUser(socket.fd.get(), ::geteuid())) {
    error = "the relay at " + path + " runs as another user";
    return nullptr;
  }
  error.clear();
  return std::unique_ptr<RelayConnection>(new RelayConnection(std::move(socket.fd)));
}

bool RelayConnection::registerAs(Role role) {
  auto [local, remote] = MakeEndpointPair();
  if (!local || !remote) return false;
  RelayMessage message;
  message.type = role == Role::Studio ? RelayMessageType::RegisterAsStudio : RelayMessageType::RegisterAsCamera;
  message.fd = std::move(remote);
  if (SendRelayMessage(relay_.get(), message, std::chrono::milliseconds{1000}) != SendStatus::Sent) return false;
  // Replaced only after the send succeeded, so a failed second registration leaves the earlier
  // endpoint in use.
  callback_ = std::move(local);
  return true;
}

SendStatus RelayConnection::send(const RelayMessage& message, std::chrono::milliseconds wait) {
  return SendRelayMessage(relay_.get(), message, wait);
}

SendStatus RelayConnection::send(RelayMessageType type, std::chrono::milliseconds wait) {
  RelayMessage message;
  message.type = type;
  return send(message, wait);
}

Received RelayConnection::receive(std::chrono::milliseconds timeout) {
  if (!callback_) return {};
  return ReceiveRelayMessage(callback_.get(), timeout);
}
