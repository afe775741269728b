#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "Nv12View.h"

// One picture in memory: NV12 full range (a Y plane and an interleaved UV plane) or BGRA (one
// plane). Planes lie in one block, each row `stride` bytes apart, so the block can travel to
// another process whole. Shared by capture, effects, layout and the relay: hold it through
// std::shared_ptr; the last holder frees it (or hands it back to its pool).
//
// Backing: heap memory, or a memfd whose size is sealed so a receiver can map it safely. A
// buffer made from a received memfd maps it read-only and refuses writable access. A memfd
// buffer about to leave the process is sealed against writing: from then on nobody (receivers
// included) can change its pixels through a new access, and the buffer itself refuses writable
// planes, so a picture once sent is never drawn into again.
//
// Thread safety: the pixels are the caller's to guard; Lock/Unlock mark a span of CPU access as
// the capture and render code expect, and count nothing else.
enum class PixelFormat : std::uint32_t { NV12FullRange = 1, BGRA = 2 };

enum class PixelBacking { Heap, Memfd };

class PixelBuffer {
 public:
  // Null when the size is not positive (NV12 also needs even sides), the block would exceed
  // 1 GiB, or the memory or memfd cannot be had.
  static std::shared_ptr<PixelBuffer> Create(PixelFormat format, int width, int height,
                                             PixelBacking backing = PixelBacking::Heap);
  // Maps a memfd received from another process, read-only. Null unless the descriptor is a
  // sealed memfd (shrink and grow sealed) at least as large as the layout needs. Takes the fd.
  static std::shared_ptr<PixelBuffer> MapReceived(int memfd, PixelFormat format, int width, int height,
                                                  std::size_t stride);

  ~PixelBuffer();
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;

  PixelFormat format() const { return format_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int planeCount() const { return format_ == PixelFormat::NV12FullRange ? 2 : 1; }
  std::size_t stride() const { return stride_; }
  // Rows in plane 0 (height) and plane 1 (height / 2); 0 for a plane that does not exist.
  int planeHeight(int plane) const;
  std::span<const std::uint8_t> plane(int plane) const;
  // Empty for a read-only (received or sealed) buffer.
  std::span<std::uint8_t> mutablePlane(int plane);
  bool isReadOnly() const { return read_only_ || sealed_.load(std::memory_order_acquire); }

  // Seals a memfd buffer against writes, writable mappings and further seals, and makes it
  // read-only here too. True when the memfd carries those seals (also when it already did);
  // false for a heap buffer or when the kernel refuses.
  bool seal();
  bool isSealed() const { return sealed_.load(std::memory_order_acquire); }

  // Makes the kernel allocate and map every page of a writable memfd buffer now, so later writes
  // do not fault. False (nothing changed) when it cannot.
  bool prefault();

  // The whole block (all planes), as sent to another process.
  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
  // -1 for heap buffers. Owned by the buffer.
  int memfd() const { return memfd_; }

  // Set by the producer, carried to receivers.
  std::uint64_t sequence() const { return sequence_; }
  void setSequence(std::uint64_t sequence) { sequence_ = sequence; }

  void lock() const {}
  void unlock() const {}

  // Bytes per row for `width` pixels of `format`, rounded up to 64.
  static std::size_t StrideFor(PixelFormat format, int width);
  // Bytes the planes need at `stride`; 0 when the size is not valid for the format.
  static std::size_t BlockSize(PixelFormat format, int width, int height, std::size_t stride);

 private:
  PixelBuffer() = default;

  PixelFormat format_ = PixelFormat::NV12FullRange;
  int width_ = 0;
  int height_ = 0;
  std::size_t stride_ = 0;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  int memfd_ = -1;
  bool read_only_ = false;
  std::atomic<bool> sealed_{false};
  std::uint64_t sequence_ = 0;
};

// The kernels' views of an NV12 buffer (both planes at the buffer's one stride).
inline Nv12View Nv12ViewOf(const PixelBuffer& buffer) {
  return {buffer.plane(0).data(), buffer.stride(), buffer.plane(1).data(), buffer.stride(), buffer.width(),
          buffer.height()};
}
inline MutableNv12View MutableNv12ViewOf(PixelBuffer& buffer) {
  return {buffer.mutablePlane(0).data(), buffer.stride(), buffer.mutablePlane(1).data(), buffer.stride(),
          buffer.width(), buffer.height()};
}
