/*
 * Forwards the stream calls to the Linux system calls, keeping their results and errno. Calls to
 * ioctl and poll interrupted by a signal are repeated, so callers do not see EINTR from them.
 */
#include "V4l2StreamIo.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace {

class LinuxV4l2StreamIo final : public V4l2StreamIo {
 public:
  // O_CLOEXEC keeps the descriptor from passing to programs this process executes.
  int open(const std::string& path, int flags) override { return ::open(path.c_str(), flags | O_CLOEXEC); }
  int close(int fd) override { return ::close(fd); }
  int ioctl(int fd, unsigned long request, void* arg) override {
    int result;
    do {
      result = ::ioctl(fd, request, arg);
    } while (result == -1 && errno == EINTR);
    return result;
  }
  void* mmap(std::size_t length, int prot, int flags, int fd, long offset) override {
    return ::mmap(nullptr, length, prot, flags, fd, offset);
  }
  int munmap(void* address, std::size_t length) override { return ::munmap(address, length); }
  int pollReadable(int fd, int timeout_ms) override {
    pollfd entry{fd, POLLIN, 0};
    int result;
    do {
      result = ::poll(&entry, 1, timeout_ms);
    } while (result == -1 && errno == EINTR);
    // An error or hang-up with nothing to read becomes -1 with ENODEV. If POLLIN is set as well,
    // the result stays positive and the caller can still read.
    if (result > 0 && (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (entry.revents & POLLIN) == 0) {
      errno = ENODEV;
      return -1;
    }
    return result;
  }
};

}  // namespace

std::shared_ptr<V4l2StreamIo> MakeLinuxV4l2StreamIo() { return std::make_shared<LinuxV4l2StreamIo>(); }
