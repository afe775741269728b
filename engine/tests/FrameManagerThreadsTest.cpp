// Worker threads taking and giving back uses while frames keep arriving.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <thread>
#include <vector>

#include "FrameManager/FrameManager.h"
#include "FrameManager_Impl.h"
#include "Nv12Fixture.h"

namespace {

// Each frame's luma is its id (mod 256), so a holder can tell whether its frame was refilled,
// and the caller checks that its own frames keep their flags while workers release theirs.
TEST(FrameManagerThreads, HoldersAlwaysSeeTheirOwnFilledFrame) {
  constexpr int kFrames = 3000;
  constexpr int kWorkers = 4;
  FrameManager pool;
  ASSERT_TRUE(pool.Run(64, 32, false, 0));
  Nv12Image input = Nv12Noise(64, 32);
  std::atomic<int> latest{0};
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::atomic<int> seen{0};

  auto worker = [&] {
    std::shared_ptr<VideoFrame> previous;  // kept with its own use, as a tracker does
    while (!done.load()) {
      const int id = latest.load();
      const auto frame = pool.GetFrame(id);
      if (!frame) continue;
      seen.fetch_add(1);
      // A frame whose uses all went back keeps its id, without flags, until it is refilled.
      const bool consistent = frame->frame_id() == id && (!frame->gray_ready() || frame->gray_plane()[63] == uint8_t(id));
      if (!consistent) wrong.fetch_add(1);
      if (previous) pool.ReleaseFrame(previous);
      pool.ObtainFrame(frame);
      previous = frame;
      pool.ReleaseFrame(frame);
    }
    if (previous) pool.ReleaseFrame(previous);
  };
  std::vector<std::thread> workers;
  for (int i = 0; i < kWorkers; ++i) workers.emplace_back(worker);

  std::deque<int> held;  // the caller keeps its last few frames
  for (int n = 1; n <= kFrames; ++n) {
    std::fill_n(input.y(), 64 * 32, uint8_t(n));
    const int id = pool.AddFrame(input.data.data(), 64, 32, n % 2 == 0, true);
    ASSERT_EQ(id, n);
    ASSERT_TRUE(pool.ObtainFrame(id));
    latest.store(id);
    held.push_back(id);
    if (n % 100 == 0) {
      // Make sure the workers really run beside the adds, however the machine schedules them.
      const int before = seen.load();
      while (seen.load() == before) std::this_thread::yield();
    }
    if (held.size() > 3) {
      // Workers gave back uses of earlier frames all along: none may have touched this one.
      const auto oldest = pool.GetFrame(held.front());
      ASSERT_NE(oldest, nullptr);
      if (!oldest->gray_ready() || oldest->gray_plane()[0] != uint8_t(held.front()) ||
          oldest->bgr_ready() != (held.front() % 2 == 0))
        wrong.fetch_add(1);
      ASSERT_TRUE(pool.ReleaseFrame(oldest));
      ASSERT_TRUE(pool.ReleaseFrame(held.front()));
      held.pop_front();
    }
  }
  done.store(true);
  for (auto& t : workers) t.join();
  for (int id : held) EXPECT_TRUE(pool.ReleaseFrame(id));

  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(seen.load(), 0);
  EXPECT_EQ(pool.total_use_count(), 0);
  EXPECT_LE(pool.pool_size(), size_t(3 + 2 * kWorkers + 1));
}

// A restart with another size while frames keep arriving: every added frame is converted with
// one geometry from start to end, never with buffers a restart is swapping underneath.
TEST(FrameManagerThreads, RestartsWithNewSizesWhileFramesArrive) {
  struct Geometry {
    int width, height;
  };
  const Geometry sizes[] = {{3840, 1920}, {640, 320}};  // one scaled, one not
  Nv12Image inputs[] = {Nv12Noise(3840, 1920), Nv12Noise(640, 320)};
  FrameManager_Impl pool;
  ASSERT_TRUE(pool.Initialize(3840, 1920, true, 0));
  FrameManager& frames = *pool.GetInternelInstance();
  std::atomic<bool> done{false};
  std::atomic<int> added{0};
  std::atomic<int> wrong{0};

  std::thread adder([&] {
    for (int n = 0; !done.load(); ++n) {
      const int k = n % 2;
      const int id = pool.AddFrame(inputs[k].data.data(), sizes[k].width, sizes[k].height, n % 3 != 0, true);
      if (id < 0) continue;
      added.fetch_add(1);
      if (const auto frame = frames.GetFrame(id)) {
        const cv::Size working = FrameManager::_calculate_frame_size(sizes[k].width, sizes[k].height, true);
        if (frame->width() != working.width || frame->height() != working.height) wrong.fetch_add(1);
        frames.ReleaseFrame(frame);
      }
    }
  });
  for (int restart = 0; restart < 200; ++restart) {
    const int before = added.load();
    // Let a frame or two through with each size, however the machine schedules the adder.
    while (added.load() == before) std::this_thread::yield();
    pool.Stop();
    const Geometry g = sizes[restart % 2 == 0 ? 1 : 0];
    ASSERT_TRUE(pool.Initialize(g.width, g.height, true, 0));
  }
  done.store(true);
  adder.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(frames.total_use_count(), 0);
}

}  // namespace
