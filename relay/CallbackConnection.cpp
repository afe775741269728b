/*
 * Passes records to one peer without waiting, choosing between the socket and kept_. A frame goes
 * straight out when nothing is kept and the queue has room; a control record always passes through
 * keep() and flush(). Each send follows a hasRoom() look, because transmit() relies on the
 * last_queued_ it leaves. Once transmit() meets a closed peer, closed_ stays set and kept_ is
 * empty.
 */
#include "CallbackConnection.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <algorithm>

#include "ipc/RelayTransport.h"

CallbackConnection::CallbackConnection(UniqueFd endpoint, const Clock& clock, SystemLogSink& log, std::string peerUUID)
    : fd_(std::move(endpoint)), clock_(clock), log_(log), peer_uuid_(std::move(peerUUID)), last_progress_(clock.Now()) {}

int CallbackConnection::observeQueue() {
  int queued = 0;
  // A failed ioctl counts as an empty queue, so it neither blocks sending nor makes the peer look
  // stalled.
  if (::ioctl(fd_.get(), SIOCOUTQ, &queued) != 0) queued = 0;
  // Only the peer's reads make the queue shorter.
  if (queued == 0 || queued < last_queued_) last_progress_ = clock_.Now();
  last_queued_ = queued;
  return queued;
}

bool CallbackConnection::hasRoom() {
  const int queued = observeQueue();
  if (queued == 0) return true;
  // With records of 1000 bytes, 1000 queued leaves room for a second and 2000 does not; until a
  // size is known, only an empty queue has room.
  return record_bytes_ > 0 && queued <= static_cast<int>(kRecordsInFlight - 1) * record_bytes_;
}

bool CallbackConnection::isStalled() const {
  return last_queued_ > 0 && clock_.Now() - last_progress_ >= kStalledPeerTimeout;
}

SendStatus CallbackConnection::transmit(const RelayMessage& message) {
  const bool intoEmptyQueue = last_queued_ == 0;
  const SendStatus status = SendRelayMessage(fd_.get(), message);
  if (status == SendStatus::Sent) {
    int queued = 0;
    if (::ioctl(fd_.get(), SIOCOUTQ, &queued) != 0) queued = 0;
    // What one record takes in the queue depends on the kernel: learnt from the first one.
    if (intoEmptyQueue) record_bytes_ = std::max(record_bytes_, queued);
    // Counts the new record in, so that its being read shows as progress: 1000 grows to 2000, and
    // a later 1000 is less.
    last_queued_ = queued;
  } else if (status == SendStatus::Closed) {
    closed_ = true;
    dropped_frames_ += static_cast<std::uint64_t>(std::count_if(
        kept_.begin(), kept_.end(), [](const RelayMessage& m) { return m.type == RelayMessageType::PublishNewFrame; }));
    kept_.clear();
  }
  return status;
}

bool CallbackConnection::sendFront() {
  // Read before transmit(), which empties kept_ when the peer is closed.
  const bool frame = kept_.front().type == RelayMessageType::PublishNewFrame;
  switch (transmit(kept_.front())) {
    case SendStatus::Sent:
      kept_.pop_front();
      return true;
    case SendStatus::Failed:
      // A record this socket cannot take at all is not kept forever.
      if (frame) ++dropped_frames_;
      kept_.pop_front();
      return true;
    default:
      return false;  // no room after all, or the peer has gone
  }
}

void CallbackConnection::flush() {
  while (!kept_.empty() && !closed_ && hasRoom()) {
    if (!sendFront()) break;
  }
}

void CallbackConnection::keep(RelayMessage message) {
  const auto same = std::find_if(kept_.begin(), kept_.end(),
                                 [&](const RelayMessage& kept) { return kept.type == message.type; });
  if (same != kept_.end()) {
    kept_.erase(same);
    if (message.type == RelayMessageType::PublishNewFrame) ++dropped_frames_;
    // Said once: a peer slightly slower than the studio falls behind again and again.
    if (!coalescing_logged_) {
      coalescing_logged_ = true;
      log_.Write(SystemLogSink::Priority::kWarning, "[Tarrowin]: peer " + peer_uuid_ + " does not keep up: only its latest " +
                 std::string(RelayMessageTypeName(message.type)) + " is kept for it");
    }
  }
  // The newcomer goes last, not into the old one's place: frame, size plus a new frame becomes
  // size, frame.
  kept_.push_back(std::move(message));
}

void CallbackConnection::sendFrame(const RelayMessage& frame) {
  if (closed_) {
    ++dropped_frames_;
    return;
  }
  // A kept record must go first, so a new frame never overtakes it.
  if (kept_.empty() && hasRoom()) {
    const SendStatus status = transmit(frame);
    if (status == SendStatus::Sent) return;
    // Any other status falls through, and the frame is kept.
    if (status == SendStatus::Closed || status == SendStatus::Failed) {
      ++dropped_frames_;
      return;
    }
  }
  RelayMessage copy;
  copy.type = frame.type;
  copy.frame = frame.frame;
  copy.fd = UniqueFd(::fcntl(frame.fd.get(), F_DUPFD_CLOEXEC, 0));
  if (!copy.fd) {
    ++dropped_frames_;  // out of descriptors: this peer misses the frame
    return;
  }
  keep(std::move(copy));
  flush();
}

void CallbackConnection::sendControl(RelayMessage message) {
  if (closed_) return;
  keep(std::move(message));
  flush();
}
