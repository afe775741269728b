#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "video/PixelBuffer.h"
#include "video/PixelBufferPool.h"

TEST(PixelBuffer, RefusesSizesTheFormatCannotHold) {
  struct Case { PixelFormat format; int width, height; };
  for (const Case c : {Case{PixelFormat::NV12FullRange, 0, 2}, Case{PixelFormat::NV12FullRange, 3, 2},
                       Case{PixelFormat::NV12FullRange, 2, 3}, Case{PixelFormat::BGRA, -1, 4},
                       Case{PixelFormat::BGRA, 40000, 40000}}) {
    EXPECT_EQ(PixelBuffer::Create(c.format, c.width, c.height), nullptr) << c.width << "x" << c.height;
  }
  EXPECT_NE(PixelBuffer::Create(PixelFormat::BGRA, 3, 3), nullptr);
}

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
  auto received = PixelBuffer::MapReceived(dup(sent->memfd()), PixelFormat::BGRA, 64, 8, sent->stride());
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(received->plane(0)[5], 77);
  EXPECT_TRUE(received->mutablePlane(0).empty());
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
  EXPECT_EQ(PixelBuffer::MapReceived(dup(sent->memfd()), PixelFormat::BGRA, 64, 9, sent->stride()), nullptr);
  EXPECT_EQ(PixelBuffer::MapReceived(dup(sent->memfd()), PixelFormat::BGRA, 64, 8, 100), nullptr);  // short stride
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
