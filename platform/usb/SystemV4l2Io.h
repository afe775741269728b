#pragma once

#include "usb/V4l2Io.h"

// The real calls; an interrupted ioctl is retried.
class SystemV4l2Io : public V4l2Io {
 public:
  int Open(const std::string& path) override;
  int Ioctl(int fd, unsigned long request, void* argument) override;
  void Close(int fd) override;
};
