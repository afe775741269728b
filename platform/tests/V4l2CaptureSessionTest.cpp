#include <gtest/gtest.h>
#include <linux/videodev2.h>
#include <turbojpeg.h>

#include <condition_variable>
#include <mutex>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "JpegSupport.h"
#include "capture/FakeV4l2StreamIo.h"
#include "capture/V4l2CaptureBackend.h"
#include "capture/V4l2CaptureSession.h"

namespace {

constexpr auto kPatience = std::chrono::seconds(10);
const std::string kNode = "/dev/video0";

// Records what a session delivers; can hold the delivery thread to make frames late.
class RecordingDelegate : public CaptureDelegate {
 public:
  void didOutput(const std::shared_ptr<PixelBuffer>& frame, std::chrono::microseconds) override {
    std::unique_lock lock(mutex_);
    sizes.emplace_back(frame->width(), frame->height());
    sequences.push_back(frame->sequence());
    firstLuma.push_back(frame->plane(0)[0]);
    changed_.notify_all();
    changed_.wait(lock, [&] { return !holding; });
  }
  void didDrop() override {
    std::lock_guard lock(mutex_);
    ++drops;
  }
  void didStop(int error) override {
    std::lock_guard lock(mutex_);
    stops.push_back(error);
    changed_.notify_all();
  }
  // Some conditions read session counters, which do not notify: look again every few ms.
  bool waitFor(std::function<bool()> condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    std::unique_lock lock(mutex_);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      changed_.wait_for(lock, std::chrono::milliseconds(2));
    }
    return true;
  }
  void hold(bool on) {
    {
      std::lock_guard lock(mutex_);
      holding = on;
    }
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding = false;
  std::vector<std::pair<int, int>> sizes;
  std::vector<std::uint64_t> sequences;
  std::vector<int> firstLuma;
  std::vector<int> stops;
  int drops = 0;
};

std::vector<std::uint8_t> GreyJpeg(int width, int height, int level) {
  return sample::EncodeJpeg(cv::Mat(height, width, CV_8UC3, cv::Scalar::all(level)), TJSAMP_422);
}

class V4l2CaptureSessionTest : public ::testing::Test {
 protected:
  V4l2CaptureSessionTest() : io(std::make_shared<FakeV4l2StreamIo>()), backend(io, "/nonexistent", "/dev") {
    FakeV4l2StreamIo::Node camera;
    camera.sizes[V4L2_PIX_FMT_MJPEG] = {{640, 320}, {320, 160}};
    io->addNode(kNode, camera);
    device.path = kNode;
    format = {V4L2_PIX_FMT_MJPEG, "MJPEG 320x160", 320, 160};
  }

  // A session on the fake camera, open and streaming to `delegate`; null (with a failure
  // recorded) when it cannot be.
  std::unique_ptr<CaptureSession> Streaming(CaptureDelegate& delegate) {
    auto session = backend.createSession();
    std::string error;
    EXPECT_TRUE(session->open(device, format, error)) << error;
    session->setDelegate(&delegate);
    if (!session->start()) {
      ADD_FAILURE() << "the session does not start";
      return nullptr;
    }
    return session;
  }

  std::shared_ptr<FakeV4l2StreamIo> io;
  V4l2CaptureBackend backend;
  CaptureDevice device;
  CaptureFormat format;
};

}  // namespace

TEST_F(V4l2CaptureSessionTest, StreamsDecodedFramesInOrderAndReleasesTheDevice) {
  RecordingDelegate delegate;
  {
    auto session = Streaming(delegate);
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->isRunning());
    for (int level : {20, 120, 220}) {
      io->pushFrame(kNode, GreyJpeg(320, 160, level));
      ASSERT_TRUE(delegate.waitFor([&] { return delegate.firstLuma.size() == static_cast<std::size_t>(level / 100 + 1); }));
    }
    session->stop();
    EXPECT_FALSE(session->isRunning());
  }
  ASSERT_EQ(delegate.sizes.size(), 3u);
  EXPECT_EQ(delegate.sizes[0], std::make_pair(320, 160));
  EXPECT_EQ(delegate.sequences, (std::vector<std::uint64_t>{1, 2, 3}));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(delegate.firstLuma[i], 20 + 100 * static_cast<int>(i), 2);
  EXPECT_TRUE(delegate.stops.empty());
  EXPECT_EQ(io->openDescriptors(), 0);
  EXPECT_EQ(io->mappedBuffers(), 0);
  const auto requests = io->requests();
  EXPECT_EQ(requests.front(), "S_FMT");
  EXPECT_NE(std::find(requests.begin(), requests.end(), "STREAMOFF"), requests.end());
}

TEST_F(V4l2CaptureSessionTest, CorruptFramesAreCountedAndSkipped) {
  RecordingDelegate delegate;
  auto session = Streaming(delegate);
  ASSERT_TRUE(session);
  auto good = GreyJpeg(320, 160, 90);
  const std::vector<std::vector<std::uint8_t>> damaged = {
      std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),
      std::vector<std::uint8_t>(3000, 7),
      GreyJpeg(640, 320, 90),  // another size than the stream's
  };
  for (std::size_t i = 0; i < damaged.size(); ++i) {
    io->pushFrame(kNode, damaged[i]);
    ASSERT_TRUE(delegate.waitFor([&] { return session->corruptFrames() == i + 1; })) << i;
  }
  io->pushFrame(kNode, good);
  ASSERT_TRUE(delegate.waitFor([&] { return delegate.sizes.size() == 1; }));
  EXPECT_EQ(delegate.sequences, (std::vector<std::uint64_t>{1}));
}

TEST_F(V4l2CaptureSessionTest, LateFramesAreDroppedNotQueued) {
  RecordingDelegate delegate;
  auto session = Streaming(delegate);
  ASSERT_TRUE(session);
  delegate.hold(true);
  const auto jpeg = GreyJpeg(320, 160, 50);
  io->pushFrame(kNode, jpeg);
  ASSERT_TRUE(delegate.waitFor([&] { return delegate.sizes.size() == 1; }));
  constexpr int kLate = 12;
  for (int i = 0; i < kLate; ++i) io->pushFrame(kNode, jpeg);
  // Every late frame is either waiting in a mailbox or dropped; none piles up.
  ASSERT_TRUE(delegate.waitFor([&] { return session->droppedFrames() >= kLate - 2; }));
  delegate.hold(false);
  ASSERT_TRUE(delegate.waitFor(
      [&] { return delegate.sizes.size() + session->droppedFrames() == static_cast<std::size_t>(kLate + 1); }));
  EXPECT_LE(delegate.sizes.size(), 3u);
  session->stop();
  EXPECT_LE(static_cast<std::uint64_t>(delegate.drops), session->droppedFrames());
}

TEST_F(V4l2CaptureSessionTest, ABusyDeviceRefusesASecondSessionUntilTheFirstIsGone) {
  auto first = backend.createSession();
  std::string error;
  ASSERT_TRUE(first->open(device, format, error)) << error;
  auto second = backend.createSession();
  EXPECT_FALSE(second->open(device, format, error));
  EXPECT_EQ(error, "set format: Device or resource busy");
  first.reset();
  EXPECT_TRUE(second->open(device, format, error)) << error;
  EXPECT_FALSE(backend.createSession()->open(CaptureDevice{"x", "", "/dev/video9", "", {}}, format, error));
  EXPECT_EQ(error, "open: No such file or directory");
}

TEST_F(V4l2CaptureSessionTest, AVanishedDeviceEndsTheStreamOnce) {
  RecordingDelegate delegate;
  auto session = Streaming(delegate);
  ASSERT_TRUE(session);
  io->pushFrame(kNode, GreyJpeg(320, 160, 60));
  ASSERT_TRUE(delegate.waitFor([&] { return delegate.sizes.size() == 1; }));
  io->vanish(kNode);
  ASSERT_TRUE(delegate.waitFor([&] { return !delegate.stops.empty(); }));
  EXPECT_EQ(delegate.stops, std::vector<int>{ENODEV});
  EXPECT_TRUE(delegate.waitFor([&] { return !session->isRunning(); }));
  session->stop();
  session.reset();
  EXPECT_EQ(io->openDescriptors(), 0);
}

TEST_F(V4l2CaptureSessionTest, OnlyMjpegModesOpen) {
  std::string error;
  CaptureFormat yuyv{V4L2_PIX_FMT_YUYV, "YUYV 320x160", 320, 160};
  EXPECT_FALSE(backend.createSession()->open(device, yuyv, error));
  EXPECT_EQ(error, "unsupported pixel format YUYV");
  EXPECT_EQ(io->openDescriptors(), 0);
}

// The session asks for a frame rate as well as a format: the shortest interval the driver lists
// for the chosen mode, set with S_PARM; a driver that lists none is left at its own rate.
TEST_F(V4l2CaptureSessionTest, AsksTheDriverForTheFastestRateItListsForTheMode) {
  struct Case {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> listed;
    std::pair<std::uint32_t, std::uint32_t> taken;
  } cases[] = {
      {{{1, 15}, {1, 30}, {1, 24}}, {1, 30}},
      {{{2, 60}, {1, 25}}, {2, 60}},  // 1/30 s in other terms: still the shortest
      {{}, {0, 0}},
  };
  for (const auto& c : cases) {
    auto fake = std::make_shared<FakeV4l2StreamIo>();
    FakeV4l2StreamIo::Node camera;
    camera.sizes[V4L2_PIX_FMT_MJPEG] = {{640, 320}, {320, 160}};
    camera.intervals = c.listed;
    fake->addNode(kNode, camera);
    V4l2CaptureSession session(fake);
    std::string error;
    ASSERT_TRUE(session.open(device, format, error)) << error;
    EXPECT_EQ(session.frameInterval(), c.taken);
    EXPECT_EQ(fake->frameInterval(kNode), c.taken);
    const auto requests = fake->requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "S_PARM"), c.listed.empty() ? 0 : 1);
  }
}
