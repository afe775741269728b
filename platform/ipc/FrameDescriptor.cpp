#include "ipc/FrameDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <limits>

FrameDescriptor FrameDescriptor::Of(const PixelBuffer& buffer) {
  FrameDescriptor d;
  d.width = static_cast<std::uint32_t>(buffer.width());
  d.height = static_cast<std::uint32_t>(buffer.height());
  d.format = buffer.format();
  d.stride = buffer.stride();
  d.sequence = buffer.sequence();
  return d;
}

std::size_t FrameDescriptor::blockSize() const {
  constexpr auto kIntMax = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
  if (width > kIntMax || height > kIntMax) return 0;
  if (stride > std::numeric_limits<std::size_t>::max()) return 0;
  return PixelBuffer::BlockSize(format, static_cast<int>(width), static_cast<int>(height),
                                static_cast<std::size_t>(stride));
}

bool FrameDescriptor::fits(int memfd) const {
  const std::size_t needed = blockSize();
  if (needed == 0 || memfd < 0) return false;
  const int seals = fcntl(memfd, F_GET_SEALS);
  constexpr int kSizeSeals = F_SEAL_SHRINK | F_SEAL_GROW;
  if (seals < 0 || (seals & kSizeSeals) != kSizeSeals) return false;
  struct stat st {};
  if (fstat(memfd, &st) != 0 || st.st_size < 0) return false;
  return static_cast<std::size_t>(st.st_size) >= needed;
}
