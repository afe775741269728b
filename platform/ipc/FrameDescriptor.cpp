/*
 * Turns a pixel buffer into plain numbers and checks such numbers against the memfd they arrived
 * with. A blockSize of 0 means refusal, and fits treats it so.
 */
#include "ipc/FrameDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "ipc/RelayOutputSize.h"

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
  // Compared unsigned before the casts to int below, so a width above INT_MAX cannot turn negative
  // and pass.
  if (width > static_cast<std::uint32_t>(kMaxRelayOutputWidth) ||
      height > static_cast<std::uint32_t>(kMaxRelayOutputHeight))
    return 0;
  const int w = static_cast<int>(width);
  if (stride > PixelBuffer::StrideFor(format, w)) return 0;
  return PixelBuffer::BlockSize(format, w, static_cast<int>(height), static_cast<std::size_t>(stride));
}

bool FrameDescriptor::fits(int memfd) const {
  const std::size_t needed = blockSize();
  if (needed == 0 || memfd < 0) return false;
  const int seals = fcntl(memfd, F_GET_SEALS);
  constexpr int kSentSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_FUTURE_WRITE | F_SEAL_SEAL;
  // A failed fcntl gives -1, whose bits are all set and would satisfy the mask, so the sign is
  // tested first.
  if (seals < 0 || (seals & kSentSeals) != kSentSeals) return false;
  struct stat st {};
  if (fstat(memfd, &st) != 0 || st.st_size < 0) return false;
  return static_cast<std::size_t>(st.st_size) >= needed;
}
