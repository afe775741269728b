#pragma once

// A relay served in-process on a private temporary path, and the two client roles over real
// sockets, for scenario tests and benchmarks.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RelayCameraClient.h"
#include "TempFolder.h"
#include "RelayServer.h"
#include "log/SystemLogSink.h"
#include "ipc/RelayConnection.h"
#include "ipc/RelaySocket.h"
#include "video/PixelBuffer.h"

// The relay's system log, kept for the test, with a wait for a line to appear.
class CapturedRelayLog : public SystemLogSink {
 public:
  void Write(Priority, std::string_view line) override {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
    cv_.notify_all();
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
  }
  std::size_t count(const std::string& part) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& line : lines_) n += line.find(part) != std::string::npos;
    return n;
  }
  bool waitFor(const std::string& part, std::size_t times = 1,
               std::chrono::milliseconds timeout = std::chrono::milliseconds{5000}) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] {
      std::size_t n = 0;
      for (const auto& line : lines_) n += line.find(part) != std::string::npos;
      return n >= times;
    });
  }
  void clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> lines_;
};

class RunningRelay {
 public:
  // An empty path: a socket in a fresh private temporary folder. `clock` (null: steady time)
  // times stalled peers.
  explicit RunningRelay(uid_t allowedUid = ::geteuid(), std::string socketPath = {}, const Clock* clock = nullptr)
      : path_(socketPath.empty() ? (folder_.path() / "relay.sock").string() : std::move(socketPath)) {
    SocketResult listening = ListenOnRelayPath(path_);
    error_ = listening.error;
    server_ = std::make_unique<RelayServer>(std::move(listening.fd), log_, allowedUid, clock);
    thread_ = std::thread([this] { server_->run(); });
  }
  ~RunningRelay() { stop(); }

  void stop() {
    if (!thread_.joinable()) return;
    server_->stop();
    thread_.join();
    server_.reset();
    ::unlink(path_.c_str());
  }
  // Everything the clients have sent so far has been handled.
  bool idle() { return server_->waitIdle(std::chrono::milliseconds{5000}); }

  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }
  CapturedRelayLog& log() { return log_; }

 private:
  TempFolder folder_;
  std::string path_;
  std::string error_;
  CapturedRelayLog log_;
  std::unique_ptr<RelayServer> server_;
  std::thread thread_;
};

inline ino_t InodeOf(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

// A BGRA memfd frame whose first byte is `mark`.
inline std::shared_ptr<PixelBuffer> MarkedFrame(int width, int height, std::uint8_t mark, std::uint64_t sequence = 0) {
  auto frame = PixelBuffer::Create(PixelFormat::BGRA, width, height, PixelBacking::Memfd);
  if (frame) {
    frame->mutablePlane(0)[0] = mark;
    frame->setSequence(sequence);
  }
  return frame;
}

// The studio role, speaking the wire protocol directly.
class TestStudio {
 public:
  explicit TestStudio(const std::string& path) {
    std::string error;
    connection_ = RelayConnection::Open(path, error);
    if (connection_) connection_->registerAs(RelayConnection::Role::Studio);
  }
  bool ok() const { return connection_ && connection_->callbackSocket() >= 0; }

  // Seals the frame as a studio must before it goes out.
  SendStatus send(PixelBuffer& frame) {
    frame.seal();
    RelayMessage message;
    message.type = RelayMessageType::UpdateNewFrame;
    message.frame = FrameDescriptor::Of(frame);
    message.fd = UniqueFd(::dup(frame.memfd()));
    return connection_->send(message, std::chrono::milliseconds{2000});
  }
  Received next(std::chrono::milliseconds timeout = std::chrono::milliseconds{2000}) {
    return connection_->receive(timeout);
  }
  // Nothing is waiting from the relay.
  bool quiet() { return connection_->receive(std::chrono::milliseconds{0}).status == ReceiveStatus::WouldBlock; }
  RelayConnection& connection() { return *connection_; }
  void close() { connection_.reset(); }

 private:
  std::unique_ptr<RelayConnection> connection_;
};

inline std::unique_ptr<RelayCameraClient> Camera(const std::string& path, bool subscribe = true) {
  std::string error;
  auto camera = RelayCameraClient::Connect(path, error);
  if (!camera) return nullptr;
  camera->registerAsCamera();
  if (subscribe) camera->subscribe();
  return camera;
}
