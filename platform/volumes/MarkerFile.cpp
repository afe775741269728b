#include "volumes/MarkerFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<std::string> ReadMarkerFile(const std::string& folder, const std::string& name, std::size_t cap) {
  if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return std::nullopt;
  const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  ::close(dir);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<std::string> text;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    std::string content(cap, '\0');
    std::size_t got = 0;
    bool failed = false;
    while (got < cap) {
      const ssize_t n = ::read(fd, content.data() + got, cap - got);
      if (n < 0) {
        failed = true;
        break;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (!failed) {
      content.resize(got);
      text = std::move(content);
    }
  }
  ::close(fd);
  return text;
}
