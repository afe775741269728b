#pragma once

#include <cstddef>
#include <memory>
#include <string>

// The few system calls V4L2 streaming makes (control requests have their own, usb/V4l2Io.h),
// so tests can stand a scripted device in for the kernel. Calls answer as the system calls do: -1 (or MAP_FAILED) with errno set on failure.
// Implementations must allow calls from several threads on different descriptors.
class V4l2StreamIo {
 public:
  virtual ~V4l2StreamIo() = default;
  virtual int open(const std::string& path, int flags) = 0;
  virtual int close(int fd) = 0;
  virtual int ioctl(int fd, unsigned long request, void* arg) = 0;
  virtual void* mmap(std::size_t length, int prot, int flags, int fd, long offset) = 0;
  virtual int munmap(void* address, std::size_t length) = 0;
  // Waits up to `timeout_ms` for a frame (POLLIN) on `fd`: >0 ready, 0 timed out, -1 error.
  virtual int pollReadable(int fd, int timeout_ms) = 0;
};

// The kernel's calls; ioctl retries on EINTR.
std::shared_ptr<V4l2StreamIo> MakeLinuxV4l2StreamIo();
