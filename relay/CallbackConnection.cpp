#include "CallbackConnection.h"

#include "ipc/RelayTransport.h"

CallbackConnection::CallbackConnection(UniqueFd endpoint) : fd_(std::move(endpoint)) {}

void CallbackConnection::sendFrame(const RelayMessage& frame) {
  // A frame never overtakes a kept control message.
  if (closed_ || !pending_.empty()) {
    ++dropped_frames_;
    return;
  }
  const SendStatus status = SendRelayMessage(fd_.get(), frame);
  if (status == SendStatus::Sent) return;
  ++dropped_frames_;
  if (status == SendStatus::Closed) closed_ = true;
}

void CallbackConnection::sendControl(RelayMessage message) {
  if (closed_) return;
  if (pending_.empty()) {
    const SendStatus status = SendRelayMessage(fd_.get(), message);
    if (status == SendStatus::Sent) return;
    if (status == SendStatus::Closed || status == SendStatus::Failed) {
      closed_ = status == SendStatus::Closed;
      return;
    }
  }
  if (pending_.size() < kMaxPending) pending_.push_back(std::move(message));
}

bool CallbackConnection::flush() {
  while (!pending_.empty() && !closed_) {
    const SendStatus status = SendRelayMessage(fd_.get(), pending_.front());
    if (status == SendStatus::WouldBlock) return true;
    if (status == SendStatus::Closed) closed_ = true;
    pending_.pop_front();
  }
  if (closed_) pending_.clear();
  return !pending_.empty();
}
