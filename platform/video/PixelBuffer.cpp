#include "PixelBuffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kRowAlignment = 64;
constexpr std::size_t kMaxBlock = std::size_t{1} << 30;
constexpr unsigned kSizeSeals = F_SEAL_SHRINK | F_SEAL_GROW;
// F_SEAL_FUTURE_WRITE leaves this process's own mapping as it is and stops every new write path;
// F_SEAL_SEAL stops a receiver from adding seals of its own (F_SEAL_WRITE would freeze us).
constexpr unsigned kSentSeals = F_SEAL_FUTURE_WRITE | F_SEAL_SEAL;

bool ValidSize(PixelFormat format, int width, int height) {
  if (width <= 0 || height <= 0 || width > 32768 || height > 32768) return false;
  if (format == PixelFormat::NV12FullRange) return width % 2 == 0 && height % 2 == 0;
  return format == PixelFormat::BGRA;
}

}  // namespace

std::size_t PixelBuffer::StrideFor(PixelFormat format, int width) {
  const std::size_t row = static_cast<std::size_t>(width) * (format == PixelFormat::BGRA ? 4 : 1);
  return (row + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

std::size_t PixelBuffer::BlockSize(PixelFormat format, int width, int height, std::size_t stride) {
  if (!ValidSize(format, width, height)) return 0;
  const std::size_t row = static_cast<std::size_t>(width) * (format == PixelFormat::BGRA ? 4 : 1);
  if (stride < row || stride > kMaxBlock) return 0;
  const std::size_t rows = format == PixelFormat::NV12FullRange ? static_cast<std::size_t>(height) * 3 / 2
                                                                : static_cast<std::size_t>(height);
  const std::size_t size = stride * rows;
  return size > kMaxBlock ? 0 : size;
}

std::shared_ptr<PixelBuffer> PixelBuffer::Create(PixelFormat format, int width, int height,
                                                 PixelBacking backing) {
  const std::size_t stride = StrideFor(format, width);
  const std::size_t size = BlockSize(format, width, height, stride);
  if (size == 0) return nullptr;
  std::shared_ptr<PixelBuffer> buffer(new PixelBuffer());
  buffer->format_ = format;
  buffer->width_ = width;
  buffer->height_ = height;
  buffer->stride_ = stride;
  buffer->size_ = size;
  if (backing == PixelBacking::Heap) {
    buffer->data_ = static_cast<std::uint8_t*>(std::aligned_alloc(kRowAlignment, size));
    if (buffer->data_ == nullptr) return nullptr;
    std::memset(buffer->data_, 0, size);
    return buffer;
  }
  const int fd = memfd_create("corvalle-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return nullptr;
  buffer->memfd_ = fd;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0 || fcntl(fd, F_ADD_SEALS, kSizeSeals) != 0) return nullptr;
  void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) return nullptr;
  buffer->data_ = static_cast<std::uint8_t*>(map);
  return buffer;
}

std::shared_ptr<PixelBuffer> PixelBuffer::MapReceived(int memfd, PixelFormat format, int width, int height,
                                                      std::size_t stride) {
  std::shared_ptr<PixelBuffer> buffer(new PixelBuffer());
  buffer->memfd_ = memfd;  // closed by the destructor whatever happens below
  buffer->read_only_ = true;
  const std::size_t size = BlockSize(format, width, height, stride);
  if (memfd < 0 || size == 0) return nullptr;
  const int seals = fcntl(memfd, F_GET_SEALS);
  if (seals < 0 || (static_cast<unsigned>(seals) & kSizeSeals) != kSizeSeals) return nullptr;
  struct stat st {};
  if (fstat(memfd, &st) != 0 || st.st_size < 0 || static_cast<std::size_t>(st.st_size) < size) return nullptr;
  void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, memfd, 0);
  if (map == MAP_FAILED) return nullptr;
  buffer->format_ = format;
  buffer->width_ = width;
  buffer->height_ = height;
  buffer->stride_ = stride;
  buffer->size_ = size;
  buffer->data_ = static_cast<std::uint8_t*>(map);
  return buffer;
}

bool PixelBuffer::seal() {
  if (memfd_ < 0) return false;
  if (sealed_.load(std::memory_order_acquire)) return true;
  const int seals = fcntl(memfd_, F_GET_SEALS);
  if (seals < 0) return false;
  if ((static_cast<unsigned>(seals) & kSentSeals) != kSentSeals &&
      fcntl(memfd_, F_ADD_SEALS, kSentSeals & ~static_cast<unsigned>(seals)) != 0)
    return false;
  sealed_.store(true, std::memory_order_release);
  return true;
}

bool PixelBuffer::prefault() {
  if (memfd_ < 0 || isReadOnly() || data_ == nullptr) return false;
  return madvise(data_, size_, MADV_POPULATE_WRITE) == 0;
}

PixelBuffer::~PixelBuffer() {
  if (memfd_ >= 0) {
    if (data_ != nullptr) munmap(data_, size_);
    close(memfd_);
  } else {
    std::free(data_);
  }
}

int PixelBuffer::planeHeight(int plane) const {
  if (plane == 0) return height_;
  if (plane == 1 && format_ == PixelFormat::NV12FullRange) return height_ / 2;
  return 0;
}

std::span<const std::uint8_t> PixelBuffer::plane(int plane) const {
  const int rows = planeHeight(plane);
  if (rows == 0) return {};
  const std::size_t offset = plane == 0 ? 0 : stride_ * static_cast<std::size_t>(height_);
  return {data_ + offset, stride_ * static_cast<std::size_t>(rows)};
}

std::span<std::uint8_t> PixelBuffer::mutablePlane(int plane) {
  if (isReadOnly()) return {};
  const auto view = static_cast<const PixelBuffer*>(this)->plane(plane);
  return {const_cast<std::uint8_t*>(view.data()), view.size()};
}
