#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "ipc/FrameDescriptor.h"
#include "ipc/RelayConnection.h"
#include "video/PixelBuffer.h"

// The camera role: registers with the relay, subscribes, may ask for an output size, and reads
// what the relay publishes. Each received frame is mapped read-only as a PixelBuffer after its
// seals and size were checked; a frame that does not check out is skipped.
//
// Threads: one thread at a time.
class RelayCameraClient {
 public:
  struct Event {
    enum class Kind { None, Frame, Stop, Lost } kind = Kind::None;
    std::shared_ptr<PixelBuffer> frame;  // Frame only
    FrameDescriptor descriptor;          // Frame only
    ino_t inode = 0;                     // of the received memfd
  };

  // Null with `error` set when the relay cannot be reached (or runs as another user).
  static std::unique_ptr<RelayCameraClient> Connect(const std::string& socketPath, std::string& error);

  bool registerAsCamera();
  bool subscribe();
  bool unsubscribe();
  bool changeResolution(std::int32_t width, std::int32_t height);

  // The next thing the relay sent, waiting up to `timeout`: None when nothing came, Lost when
  // the relay dropped the connect-back or went away.
  Event next(std::chrono::milliseconds timeout);

  // Frames that arrived but could not be mapped.
  std::uint64_t rejectedFrames() const { return rejected_frames_; }
  RelayConnection& connection() { return *connection_; }

 private:
  explicit RelayCameraClient(std::unique_ptr<RelayConnection> connection) : connection_(std::move(connection)) {}

  std::unique_ptr<RelayConnection> connection_;
  std::uint64_t rejected_frames_ = 0;
};
