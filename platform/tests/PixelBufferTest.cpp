/*
 * Checks pixel buffers and the two sources that hand them out. A buffer lives on the heap or in a
 * memfd; a memfd can be mapped read-only by a receiver and sealed once its picture is drawn. The
 * pool reuses a buffer after its last holder lets go, unless it was sealed, while the fresh source
 * hands out new ones. Identity is checked by inode or address and leaks by counting open
 * descriptors, so the order in which buffers are released matters in these tests.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "OpenDescriptors.h"
#include "video/FreshBufferSource.h"
#include "video/PixelBuffer.h"
#include "video/PixelBufferPool.h"

TEST(PixelBuffer, RefusesSizesTheFormatCannotHold) {
  struct Case { PixelFormat format; int width, height; };
  // NV12 needs even sides because its chroma covers 2 x 2 blocks. 40000 x 40000 BGRA would take
  // 6,400,000,000 bytes, more than 32 bits can count. The 3 x 3 BGRA buffer below shows that odd
  // sides are fine without chroma.
  for (const Case c : {Case{PixelFormat::NV12FullRange, 0, 2}, Case{PixelFormat::NV12FullRange, 3, 2},
                       Case{PixelFormat::NV12FullRange, 2, 3}, Case{PixelFormat::BGRA, -1, 4},
                       Case{PixelFormat::BGRA, 40000, 40000}}) {
    EXPECT_EQ(PixelBuffer::Create(c.format, c.width, c.height), nullptr) << c.width << "x" << c.height;
  }
  EXPECT_NE(PixelBuffer::Create(PixelFormat::BGRA, 3, 3), nullptr);
}

// Luma has 1248 rows and the interleaved chroma half as many, 624, so the whole block is 1872 rows
// of one stride. An index past the last plane gives an empty span.
TEST(PixelBuffer, Nv12PlanesFollowEachOtherAtTheStride) {
  for (auto backing : {PixelBacking::Heap, PixelBacking::Memfd}) {
    auto frame = PixelBuffer::Create(PixelFormat::NV12FullRange, 4992, 1248, backing);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->stride() % 64, 0u);
    EXPECT_GE(frame->stride(), 4992u);
    EXPECT_EQ(frame->plane(0).size(), frame->stride() * 1248);
    EXPECT_EQ(frame->plane(1).size(), frame->stride() * 624);
    EXPECT_EQ(frame->plane(1).data(), frame->plane(0).data() + frame->plane(0).size());
    EXPECT_TRUE(frame->plane(2).empty());
    EXPECT_EQ(frame->bytes().size(), frame->stride() * 1872);
    EXPECT_EQ(frame->memfd() >= 0, backing == PixelBacking::Memfd);
  }
}

TEST(PixelBuffer, ReceivedMemfdSharesPixelsReadOnly) {
  auto sent = PixelBuffer::Create(PixelFormat::BGRA, 64, 8, PixelBacking::Memfd);
  ASSERT_NE(sent, nullptr);
  sent->mutablePlane(0)[5] = 77;
  // The receiver gets a duplicate descriptor, so the sender's own stays open and usable.
  auto received = PixelBuffer::MapReceived(dup(sent->memfd()), PixelFormat::BGRA, 64, 8, sent->stride());
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(received->plane(0)[5], 77);
  EXPECT_TRUE(received->mutablePlane(0).empty());
  // Two descriptors of one memfd have different numbers but the same inode, which shows that no
  // second file was made.
  struct stat a {}, b {};
  fstat(sent->memfd(), &a);
  fstat(received->memfd(), &b);
  EXPECT_EQ(a.st_ino, b.st_ino);
  sent->mutablePlane(0)[5] = 78;  // same pages, not a copy
  EXPECT_EQ(received->plane(0)[5], 78);
}

TEST(PixelBuffer, ReceivedDescriptorMustBeASealedMemfdLargeEnough) {
  auto sent = PixelBuffer::Create(PixelFormat::BGRA, 64, 8, PixelBacking::Memfd);
  ASSERT_NE(sent, nullptr);
  // Nine rows are one more than the memfd holds. The next call fails on the row instead: 64 BGRA
  // pixels need 256 bytes, not 100.
  EXPECT_EQ(PixelBuffer::MapReceived(dup(sent->memfd()), PixelFormat::BGRA, 64, 9, sent->stride()), nullptr);
  EXPECT_EQ(PixelBuffer::MapReceived(dup(sent->memfd()), PixelFormat::BGRA, 64, 8, 100), nullptr);  // short stride
  // At 1 MiB this memfd is far larger than the 8 x 256 = 2048 bytes asked for, so size cannot be
  // the reason for refusing it.
  const int unsealed = memfd_create("unsealed", MFD_CLOEXEC);
  ASSERT_EQ(ftruncate(unsealed, 1 << 20), 0);
  EXPECT_EQ(PixelBuffer::MapReceived(unsealed, PixelFormat::BGRA, 64, 8, 256), nullptr);
  EXPECT_EQ(PixelBuffer::MapReceived(-1, PixelFormat::BGRA, 64, 8, 256), nullptr);
}

TEST(PixelBufferPool, ReusesABufferOnceItsHoldersLetGo) {
  PixelBufferPool pool(PixelFormat::NV12FullRange, 64, 32);
  auto first = pool.Obtain();
  auto second = pool.Obtain();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, second);
  // The plain pointer is kept for comparing after the reset and holds no share. With second still
  // held, first is the one buffer free for reuse, so the count stays at 2.
  PixelBuffer* raw = first.get();
  first.reset();
  EXPECT_EQ(pool.Obtain().get(), raw);
  EXPECT_EQ(pool.allocatedCount(), 2);
}

TEST(PixelBufferPool, BuffersOutliveThePool) {
  std::shared_ptr<PixelBuffer> kept;
  {
    PixelBufferPool pool(PixelFormat::BGRA, 16, 16);
    kept = pool.Obtain();
  }
  ASSERT_NE(kept, nullptr);
  kept->mutablePlane(0)[0] = 1;  // still valid; freed when `kept` goes (ASan checks)
}

// Each thread holds one buffer at a time and drops it at the end of the loop body, so four threads
// never need more than four. The yield between write and check gives another thread the chance to
// overwrite a shared byte.
TEST(PixelBufferPool, ThreadsNeverShareABuffer) {
  PixelBufferPool pool(PixelFormat::BGRA, 16, 16);
  std::vector<std::thread> threads;
  std::atomic<int> clashes{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        auto buffer = pool.Obtain();
        auto pixels = buffer->mutablePlane(0);
        pixels[0] = static_cast<std::uint8_t>(t);
        std::this_thread::yield();
        if (pixels[0] != t) ++clashes;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(clashes.load(), 0);
  EXPECT_LE(pool.allocatedCount(), 4);
}

// Once sealed, a buffer's pixels can change through nobody's new access: not through another
// open of the memfd, a writable mapping, a write call or a hole punched into it, and no
// further seal can freeze it. The buffer itself stops handing out writable planes.
TEST(PixelBuffer, SealedBufferRefusesEveryNewWayToWriteOrFreezeIt) {
  auto frame = PixelBuffer::Create(PixelFormat::BGRA, 64, 64, PixelBacking::Memfd);
  ASSERT_NE(frame, nullptr);
  frame->mutablePlane(0)[0] = 9;
  ASSERT_TRUE(frame->seal());
  EXPECT_TRUE(frame->isSealed());
  EXPECT_TRUE(frame->seal()) << "sealing again is no error";
  EXPECT_TRUE(frame->mutablePlane(0).empty());
  EXPECT_EQ(frame->plane(0)[0], 9);

  const int fd = frame->memfd();
  const std::size_t size = frame->bytes().size();
  const std::uint8_t byte = 1;
  EXPECT_EQ(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0), MAP_FAILED);
  EXPECT_EQ(pwrite(fd, &byte, 1, 0), -1);
  const std::string reopened = "/proc/self/fd/" + std::to_string(fd);
  // Opening through /proc makes a new open file description with its own access mode, which a
  // plain dup would not. If the open itself is refused there is nothing more to try.
  const int again = open(reopened.c_str(), O_RDWR);
  if (again >= 0) {
    EXPECT_EQ(pwrite(again, &byte, 1, 0), -1);
    EXPECT_EQ(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, again, 0), MAP_FAILED);
    close(again);
  }
  // Reading must still work after sealing, so this mapping succeeds; what has to fail is turning
  // it writable afterwards.
  void* readable = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  ASSERT_NE(readable, MAP_FAILED);
  EXPECT_NE(mprotect(readable, size, PROT_READ | PROT_WRITE), 0);
  munmap(readable, size);
  // A punched hole would read back as zeros, and the first page holds the 9 that is checked again
  // below.
  EXPECT_NE(fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, 4096), 0);
  EXPECT_NE(fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE), 0);
  EXPECT_EQ(frame->plane(0)[0], 9);

  auto heap = PixelBuffer::Create(PixelFormat::BGRA, 8, 8);
  EXPECT_FALSE(heap->seal()) << "a heap buffer cannot be sealed";
  EXPECT_FALSE(heap->isSealed());
}

// A buffer that went out sealed may still be read by another process: the pool never hands it
// out to be drawn into again, and makes a new one instead.
TEST(PixelBufferPool, NeverHandsOutASealedBufferAgain) {
  PixelBufferPool pool(PixelFormat::BGRA, 16, 16, PixelBacking::Memfd);
  auto sent = pool.Obtain();
  ASSERT_NE(sent, nullptr);
  ASSERT_TRUE(sent->seal());
  struct stat before {}, after {};
  // The inode is read while the buffer is still held. Comparing addresses would prove little, as a
  // new object may land where a freed one was.
  fstat(sent->memfd(), &before);
  sent.reset();
  auto next = pool.Obtain();
  ASSERT_NE(next, nullptr);
  fstat(next->memfd(), &after);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_FALSE(next->mutablePlane(0).empty());
  EXPECT_EQ(pool.allocatedCount(), 1) << "the sealed buffer left the pool";
}

// Every buffer taken is one nobody held before: blank, writable, its own memfd. Buffers may
// outlive the source, and every one is freed in the end.
TEST(FreshBufferSource, EveryBufferIsNewAndNoneIsLeftBehind) {
  const std::size_t before = OpenDescriptors();
  std::shared_ptr<PixelBuffer> kept;
  {
    FreshBufferSource source(PixelFormat::BGRA, 64, 32);
    // Holding all taken buffers keeps their memfds alive, so no inode number can be given out
    // twice and the set's size really counts different files.
    std::vector<std::shared_ptr<PixelBuffer>> taken;
    std::set<ino_t> inodes;
    for (int i = 0; i < 3 * static_cast<int>(FreshBufferSource::kReady); ++i) {
      auto buffer = source.take();
      ASSERT_NE(buffer, nullptr);
      EXPECT_EQ(buffer->width(), 64);
      EXPECT_EQ(buffer->format(), PixelFormat::BGRA);
      auto pixels = buffer->mutablePlane(0);
      ASSERT_FALSE(pixels.empty());
      EXPECT_EQ(pixels[0], 0) << "never a picture drawn before";
      // Marks the picture before sealing, since a sealed buffer gives no writable plane. Were this
      // buffer handed out again, its first byte would not be 0.
      pixels[0] = static_cast<std::uint8_t>(i + 1);
      ASSERT_TRUE(buffer->seal());
      struct stat st {};
      fstat(buffer->memfd(), &st);
      inodes.insert(st.st_ino);
      taken.push_back(std::move(buffer));
    }
    EXPECT_EQ(inodes.size(), taken.size());
    taken.resize(2);  // the others are let go while the source runs
    kept = source.take();
  }
  ASSERT_NE(kept, nullptr);
  kept->mutablePlane(0)[0] = 7;  // still valid after the source (ASan checks)
  kept.reset();
  // By now the source, the taken buffers and the kept one are gone, so a descriptor still open
  // would show as a higher count.
  EXPECT_EQ(OpenDescriptors(), before);
}
