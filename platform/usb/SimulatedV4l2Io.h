#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "usb/SimulatedCamera.h"
#include "usb/V4l2Io.h"

// The video driver's control calls answered by a simulated camera, with the driver's rules:
// VIDIOC_QUERYCTRL, VIDIOC_G_CTRL and VIDIOC_S_CTRL for the processing-unit controls, and
// UVCIOC_CTRL_QUERY, which refuses (ENOBUFS) any size but the control's GET_LEN. A stall of the
// camera answers EPIPE, an unplugged camera ENODEV. Records every call; errors can be scripted.
// Threads: every member is safe to call from any thread.
class SimulatedV4l2Io : public V4l2Io {
 public:
  struct Call {
    unsigned long request = 0;
    std::uint32_t controlId = 0;  // V4L2 calls
    std::uint8_t unit = 0, selector = 0, query = 0;  // UVCIOC_CTRL_QUERY
    std::uint16_t size = 0;
  };

  explicit SimulatedV4l2Io(std::shared_ptr<SimulatedCamera> camera);

  int Open(const std::string& path) override;
  int Ioctl(int fd, unsigned long request, void* argument) override;
  void Close(int fd) override;

  void FailNextIoctl(int error);  // a positive errno, taken in order
  void FailOpen(const std::string& path, int error);
  std::vector<Call> Calls() const;
  void ClearCalls();
  std::vector<std::string> Opened() const;
  std::vector<int> Closed() const;

 private:
  int Forward(std::uint8_t unit, std::uint8_t selector, std::uint8_t query, std::span<std::uint8_t> data);

  std::shared_ptr<SimulatedCamera> camera_;
  mutable std::mutex mutex_;
  std::deque<int> failures_;
  std::map<std::string, int> openFailures_;
  std::vector<Call> calls_;
  std::vector<std::string> opened_;
  std::vector<int> closed_;
};
