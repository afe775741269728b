/*
 * Sends camera requests over one RelayConnection and turns the records that come back into events.
 * next() passes over malformed records, frames that cannot be mapped and record types it does not
 * handle, all within one deadline, and returns at the first stop, usable frame, loss or timeout.
 */
#include "RelayCameraClient.h"

#include <sys/stat.h>

std::unique_ptr<RelayCameraClient> RelayCameraClient::Connect(const std::string& socketPath, std::string& error) {
  auto connection = RelayConnection::Open(socketPath, error);
  if (!connection) return nullptr;
  return std::unique_ptr<RelayCameraClient>(new RelayCameraClient(std::move(connection)));
}

bool RelayCameraClient::registerAsCamera() { return connection_->registerAs(RelayConnection::Role::Camera); }

// True means the record was sent within the second allowed, not that the relay has acted on it.
bool RelayCameraClient::subscribe() {
  return connection_->send(RelayMessageType::SubscribeStreaming, std::chrono::milliseconds{1000}) ==
         SendStatus::Sent;
}

bool RelayCameraClient::unsubscribe() {
  return connection_->send(RelayMessageType::UnSubscribeStreaming, std::chrono::milliseconds{1000}) ==
         SendStatus::Sent;
}

bool RelayCameraClient::changeResolution(std::int32_t width, std::int32_t height) {
  RelayMessage message;
  message.type = RelayMessageType::ChangeResolution;
  message.width = width;
  message.height = height;
  return connection_->send(message, std::chrono::milliseconds{1000}) == SendStatus::Sent;
}

RelayCameraClient::Event RelayCameraClient::next(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Fresh each round, so the inode of a skipped frame never shows in a later event.
    Event event;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A wait of 100 ms with a bad record after 30 goes on for the 70 left; a zero timeout still
    // looks once.
    Received received = connection_->receive(std::max(left, std::chrono::milliseconds{0}));
    switch (received.status) {
      case ReceiveStatus::WouldBlock:
        return event;
      case ReceiveStatus::Closed:
      case ReceiveStatus::Failed:
        event.kind = Event::Kind::Lost;
        return event;
      case ReceiveStatus::Malformed:
        ++rejected_frames_;
        break;
      case ReceiveStatus::Message:
        if (received.message.type == RelayMessageType::StopPublish) {
          event.kind = Event::Kind::Stop;
          return event;
        }
        if (received.message.type == RelayMessageType::PublishNewFrame) {
          struct stat st {};
          // Taken before release() gives the descriptor away; if fstat fails the inode stays 0.
          if (::fstat(received.message.fd.get(), &st) == 0) event.inode = st.st_ino;
          const FrameDescriptor& d = received.message.frame;
          if (d.blockSize() != 0) {
            event.frame = PixelBuffer::MapReceived(received.message.fd.release(), d.format,
                                                   static_cast<int>(d.width), static_cast<int>(d.height),
                                                   static_cast<std::size_t>(d.stride));
          }
          if (!event.frame) {
            ++rejected_frames_;
            break;
          }
          event.frame->setSequence(d.sequence);
          event.kind = Event::Kind::Frame;
          event.descriptor = d;
          return event;
        }
        break;  // nothing else is meant for a camera
    }
    // Reached only after a skipped record, so a run of them cannot hold the caller past the
    // deadline.
    if (std::chrono::steady_clock::now() >= deadline) return {};
  }
}
