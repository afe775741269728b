#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "V4l2StreamIo.h"

// A scripted V4L2 device layer for tests: nodes with capabilities, a card name and MJPEG frame
// sizes, mmap streaming from ordinary memory, frames pushed by the test. One descriptor at a
// time may hold a node's buffers (another gets EBUSY, as from the kernel); a node can vanish
// mid-stream (ENODEV). Thread-safe. pollReadable waits for a pushed frame, not for time.
class FakeV4l2StreamIo final : public V4l2StreamIo {
 public:
  struct Node {
    std::string card = "Fake Camera";
    std::uint32_t deviceCaps = 0;  // 0: video capture and streaming
    std::map<std::uint32_t, std::vector<std::pair<int, int>>> sizes;  // fourcc -> discrete sizes
    // Frame intervals (numerator, denominator seconds) every size of every format offers, in
    // listing order; none: the driver lists no intervals and refuses a frame rate.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> intervals;
    int openError = 0;
  };

  void addNode(const std::string& path, Node node);
  // Queues one frame's bytes for the node's stream.
  void pushFrame(const std::string& path, std::vector<std::uint8_t> bytes);
  // The node disappears: its open descriptors fail with ENODEV, new opens too.
  void vanish(const std::string& path);
  int openDescriptors() const;
  int mappedBuffers() const;
  // Requests seen, in order (the VIDIOC_ name without the prefix, e.g. "S_FMT").
  std::vector<std::string> requests() const;
  // The frame interval the last S_PARM on the node set (0/0 before any).
  std::pair<std::uint32_t, std::uint32_t> frameInterval(const std::string& path) const;

  int open(const std::string& path, int flags) override;
  int close(int fd) override;
  int ioctl(int fd, unsigned long request, void* arg) override;
  void* mmap(std::size_t length, int prot, int flags, int fd, long offset) override;
  int munmap(void* address, std::size_t length) override;
  int pollReadable(int fd, int timeout_ms) override;

  static constexpr std::size_t kBufferBytes = 4 << 20;

 private:
  struct NodeState {
    Node node;
    bool vanished = false;
    int bufferOwner = -1;
    std::pair<std::uint32_t, std::uint32_t> interval{0, 0};
    std::deque<std::vector<std::uint8_t>> pending;
  };
  struct Descriptor {
    std::string path;
    std::uint32_t fourcc = 0;
    std::uint32_t width = 0, height = 0;
    std::vector<std::vector<std::uint8_t>> buffers;
    std::vector<std::uint32_t> bytesUsed;
    std::deque<std::uint32_t> queued;
    bool streaming = false;
    std::uint64_t sequence = 0;
  };

  int fail(int error) const;
  int handle(Descriptor& descriptor, NodeState& node, int fd, unsigned long request, void* arg);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, NodeState> nodes_;
  std::map<int, Descriptor> descriptors_;
  std::vector<std::string> requests_;
  int nextFd_ = 100;
  int mapped_ = 0;
};
