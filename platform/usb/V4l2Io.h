#pragma once

#include <string>

// The few system calls the V4L2 control path makes, so tests can answer them without a kernel
// device. Failures answer the negative errno; nothing throws.
class V4l2Io {
 public:
  virtual ~V4l2Io() = default;
  // A descriptor (>= 0) opened for reading and writing, or -errno.
  virtual int Open(const std::string& path) = 0;
  // 0, or -errno. `argument` is the request's structure.
  virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
  virtual void Close(int fd) = 0;
};
