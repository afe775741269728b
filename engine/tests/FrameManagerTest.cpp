// The frame pool: working sizes, the planes it writes, ids, uses, recycling and trimming.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "CapturingLogSink.h"
#include "FrameManager/FrameManager.h"
#include "FrameManager_Impl.h"
#include "IKetrel_inst.h"
#include "Nv12Fixture.h"
#include "Utilities/NV12Scaler.h"

namespace {

// Checks the frame pool from outside: NV12 pictures go in through AddFrame, which returns an id,
// and the tests read the resulting VideoFrame planes, flags and counters. GetFrame looks an id up
// and takes a use, ObtainFrame adds one, and ReleaseFrame gives one back; a frame without uses may
// be refilled by a later AddFrame or trimmed. Run must succeed before frames are accepted, and
// Stop ends that. Expected pictures are computed separately with NV12Scaler and OpenCV and
// compared byte for byte. Tests that read the log install a capturing sink and remove it again
// before it is destroyed.
class LoggedTest : public ::testing::Test {
 protected:
  void SetUp() override { SetLogSink(&sink_); }
  // The sink is a member and dies with the fixture, so the global pointer is cleared first;
  // otherwise later log lines could reach a destroyed object.
  void TearDown() override { SetLogSink(nullptr); }
  CapturingLogSink sink_;
};

struct WorkingCase {
  int width, height;
  bool is_360;
  int working_width, working_height;
  const char* line;
};

class FrameManagerSizes : public LoggedTest, public ::testing::WithParamInterface<WorkingCase> {};

TEST_P(FrameManagerSizes, WorkingSizeAndItsLogLine) {
  const WorkingCase c = GetParam();
  FrameManager pool;
  ASSERT_TRUE(pool.Run(c.width, c.height, c.is_360, 0));
  EXPECT_EQ(pool.working_width(), c.working_width);
  EXPECT_EQ(pool.working_height(), c.working_height);
  EXPECT_TRUE(sink_.Contains(c.line)) << c.line;
}

// Sizes keep the aspect but come out even: 3840 x 1080 at width 1760 gives a height of exactly
// 495, and 494 is expected. The 1820 of the 1920 x 1080 case shows that the 1760 width limit does
// not apply to a flat camera, whose height binds at 1024.
INSTANTIATE_TEST_SUITE_P(
    FrameManager, FrameManagerSizes,
    ::testing::Values(WorkingCase{4992, 1248, true, 1760, 440, "video frame fit width 1760, small height 440"},
                      WorkingCase{3840, 1920, true, 1760, 880, "video frame fit width 1760, small height 880"},
                      WorkingCase{3840, 1080, true, 1760, 494, "video frame fit width 1760, small height 494"},
                      WorkingCase{1920, 1080, false, 1820, 1024, "video frame fit height 1024, small width 1820"},
                      WorkingCase{1280, 720, false, 1280, 720, "video frame no need to scale, size: 1280, 720"},
                      // An aspect of exactly 1760 / 1024 binds the height.
                      WorkingCase{3520, 2048, true, 1760, 1024, "video frame fit height 1024, small width 1760"}));

TEST_F(LoggedTest, RunLogsItsArgumentsAndRefusesBadSizes) {
  FrameManager pool;
  EXPECT_FALSE(pool.Run(0, 1080, false, 0));
  // -2 is even, so this refusal is about the sign; the next line tests an odd width.
  EXPECT_FALSE(pool.Run(1920, -2, false, 0));
  EXPECT_FALSE(pool.Run(1921, 1080, false, 0));
  // A refused Run leaves the pool stopped, and the same object can still be started afterwards.
  EXPECT_FALSE(pool.IsRunning());
  EXPECT_TRUE(pool.Run(3840, 1080, true, 0));
  // The log line is checked in two pieces because the text between the second pair of brackets is
  // not fixed here.
  EXPECT_TRUE(sink_.Contains("[INFO][Run]["));
  EXPECT_TRUE(sink_.Contains("]FrameManager run with width: 3840, height: 1080, is_360: 1\n"));
}

// The expected planes: the scaled NV12 frame, OpenCV's NV12 to BGR, and for a panorama the
// first (1920 - working width) columns again at the right end of every row.
struct ExpectedPlanes {
  cv::Mat bgr, gray;
};

// Valid for panoramas only when ww is at least 960: the strip of 1920 - ww columns is cut from the
// picture itself. Narrower panoramas repeat more than once and have their own test below.
ExpectedPlanes Expect(Nv12Image& src, int ww, int wh, bool is_360) {
  // NV12 is a full luma plane followed by half as many bytes of interleaved chroma: 1760 x 494
  // needs 869440 + 434720 bytes. The chroma therefore starts at ww * wh.
  std::vector<uint8_t> scaled(size_t(ww) * wh * 3 / 2);
  NV12Scaler scaler;
  EXPECT_TRUE(scaler.allocate(src.height, ww, wh));
  EXPECT_TRUE(scaler.bilinear_y(src.y(), src.width, src.height, src.width, scaled.data(), ww, wh, ww));
  EXPECT_TRUE(scaler.bilinear_uv(src.uv(), src.width, src.height, src.width, scaled.data() + ww * wh, ww, wh, ww));
  ExpectedPlanes e;
  cv::cvtColor(cv::Mat(wh * 3 / 2, ww, CV_8UC1, scaled.data()), e.bgr, cv::COLOR_YUV2BGR_NV12);
  // The Mat only wraps `scaled`, which is freed on return, so the gray plane needs its own copy;
  // cvtColor already allocates one for bgr.
  e.gray = cv::Mat(wh, ww, CV_8UC1, scaled.data()).clone();
  if (is_360) {
    // With a working width of 1760 this is 160 columns, which brings each row to 1920.
    const cv::Rect strip(0, 0, 1920 - ww, wh);
    cv::hconcat(e.bgr, e.bgr(strip), e.bgr);
    cv::hconcat(e.gray, e.gray(strip), e.gray);
  }
  return e;
}

// countNonZero takes one channel only, so a BGR plane is viewed as single bytes. An empty region
// counts as clear: a panorama leaves no columns right of 1920, and a working height of 1024 leaves
// no rows below.
bool AllZero(const cv::Mat& m) { return m.empty() || cv::countNonZero(m.reshape(1)) == 0; }

struct CameraCase {
  int width, height;
  bool is_360;
};

class FrameManagerPlanes : public ::testing::TestWithParam<CameraCase> {};

TEST_P(FrameManagerPlanes, DetectionFrameAndTrackingFrame) {
  const CameraCase c = GetParam();
  Nv12Image src = Nv12Fixture(c.width, c.height);
  ASSERT_FALSE(src.data.empty()) << "run scripts/setup for the fixtures";
  FrameManager pool;
  ASSERT_TRUE(pool.Run(c.width, c.height, c.is_360, 0));
  const int ww = pool.working_width(), wh = pool.working_height();
  // A panorama fills the whole 1920 columns through the repeated strip; a flat picture stops at
  // its working width and the rest must stay zero.
  const int filled = c.is_360 ? 1920 : ww;
  const ExpectedPlanes expected = Expect(src, ww, wh, c.is_360);

  // The caller's thread alone, then with the helper on the lower rows, each into a fresh frame
  // (the first is still held).
  std::shared_ptr<VideoFrame> alone, detect;
  for (const int threads : {1, 2}) {
    pool.SetConversionThreads(threads);
    // Moving the pointer does not give back the use taken by GetFrame, so the next AddFrame cannot
    // refill that frame. After the loop `alone` is the one-thread frame and `detect` the
    // two-thread frame.
    alone = detect;
    detect = pool.GetFrame(pool.AddFrame(src.data.data(), c.width, c.height, true, false));
    ASSERT_NE(detect, nullptr);
    // Only BGR was asked for, yet gray must be ready as well: a detection frame carries both
    // planes.
    EXPECT_TRUE(detect->bgr_ready() && detect->gray_ready() && detect->detect_source() && detect->need_bgr());
    // A largest difference of 0 means byte equality, so the split between caller and helper may
    // not show in any row.
    EXPECT_EQ(cv::norm(detect->bgr_frame()(cv::Rect(0, 0, filled, wh)), expected.bgr, cv::NORM_INF), 0.0) << threads;
    EXPECT_EQ(cv::norm(detect->gray_frame()(cv::Rect(0, 0, filled, wh)), expected.gray, cv::NORM_INF), 0.0) << threads;
    EXPECT_TRUE(AllZero(detect->bgr_frame()(cv::Rect(filled, 0, 1920 - filled, 1024))));
    EXPECT_TRUE(AllZero(detect->bgr_frame()(cv::Rect(0, wh, filled, 1024 - wh))));
    EXPECT_TRUE(AllZero(detect->gray_frame()(cv::Rect(filled, 0, 1920 - filled, wh))));
  }

  const auto track = pool.GetFrame(pool.AddFrame(src.data.data(), c.width, c.height, false, true));
  ASSERT_NE(track, nullptr);
  ASSERT_TRUE(track != detect && track != alone);
  EXPECT_TRUE(track->gray_ready());
  // A tracking frame must not pass for a detection source, and its BGR plane, in a frame not used
  // before, must still be zero.
  EXPECT_FALSE(track->bgr_ready() || track->detect_source() || track->need_bgr());
  EXPECT_EQ(cv::norm(track->gray_frame()(cv::Rect(0, 0, filled, wh)), expected.gray, cv::NORM_INF), 0.0);
  EXPECT_TRUE(AllZero(track->bgr_frame()));
  EXPECT_TRUE(pool.ReleaseFrame(alone) && pool.ReleaseFrame(detect) && pool.ReleaseFrame(track));
}

// 1280 x 720 stays unscaled and leaves unused space on the right and below. 1600 x 800 fits as
// well, but as a panorama it repeats 320 columns instead of 160.
INSTANTIATE_TEST_SUITE_P(FrameManager, FrameManagerPlanes,
                         ::testing::Values(CameraCase{4992, 1248, true}, CameraCase{3840, 1920, true},
                                           CameraCase{1920, 1080, false}, CameraCase{1280, 720, false},
                                           CameraCase{1600, 800, true}));

class SmallPool : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pool_.Run(64, 32, false, 0)); }
  // Adds a picture without taking a use, so unless the test obtains the id, the next Add may
  // refill the same frame.
  int Add(bool need_bgr = false, bool need_gray = false) {
    return pool_.AddFrame(frame_.data.data(), 64, 32, need_bgr, need_gray);
  }
  FrameManager pool_;
  Nv12Image frame_ = Nv12Noise(64, 32);
};

TEST_F(SmallPool, IdsCountUpWrapToOneAndRefuseBadInput) {
  EXPECT_EQ(Add(), 1);
  EXPECT_EQ(Add(), 2);
  // Refused input returns -1 and uses up no id, which is why the next good Add gives 3 straight
  // after 2.
  EXPECT_EQ(pool_.AddFrame(nullptr, 64, 32, true, true), -1);
  // The size must equal the one given to Run; a smaller or larger picture is refused even when no
  // plane is requested.
  EXPECT_EQ(pool_.AddFrame(frame_.data.data(), 66, 32, true, true), -1);
  EXPECT_EQ(pool_.AddFrame(frame_.data.data(), 64, 30, false, false), -1);
  EXPECT_EQ(Add(), 3);
  // Puts the counter one below the limit: the next id is INT_MAX, and the one after it is 1, so
  // ids never turn negative or collide with the -1 error value.
  pool_.SetFrameCounterForTest(INT_MAX - 1);
  EXPECT_EQ(Add(), INT_MAX);
  EXPECT_EQ(Add(), 1);
  pool_.Stop();
  EXPECT_EQ(Add(), -1);
}

// The count goes 0, 1, 2, 1, 0, and a release at 0 is refused instead of going negative. Unknown
// ids fail in the same quiet way: false, or null from GetFrame.
TEST_F(SmallPool, UsesAreCountedAndOverReleaseIsRefused) {
  const int id = Add(true);
  EXPECT_FALSE(pool_.ReleaseFrame(id));  // AddFrame takes no use
  EXPECT_TRUE(pool_.ObtainFrame(id));
  EXPECT_TRUE(pool_.ObtainFrame(id));
  EXPECT_TRUE(pool_.ReleaseFrame(id));
  EXPECT_TRUE(pool_.ReleaseFrame(id));
  EXPECT_FALSE(pool_.ReleaseFrame(id));
  EXPECT_FALSE(pool_.ObtainFrame(999));
  EXPECT_FALSE(pool_.ReleaseFrame(999));
  EXPECT_EQ(pool_.GetFrame(999), nullptr);
  EXPECT_EQ(pool_.GetFrame(-1), nullptr);
  EXPECT_EQ(pool_.total_use_count(), 0);
}

TEST_F(SmallPool, LastReleaseClearsFlagsAndTheFrameIsReusedFirst) {
  const auto first = pool_.GetFrame(Add(true));
  const auto second = pool_.GetFrame(Add(true));
  ASSERT_NE(first, second);
  EXPECT_EQ(first->idle_count(), 0);
  // GetFrame took the first use, so this makes two. Flags have to survive the first release and be
  // cleared by the second.
  ASSERT_TRUE(pool_.ObtainFrame(first));  // a holder taking one more use
  EXPECT_TRUE(pool_.ReleaseFrame(first));
  EXPECT_TRUE(first->bgr_ready());
  EXPECT_TRUE(pool_.ReleaseFrame(first));
  EXPECT_FALSE(first->bgr_ready() || first->gray_ready() || first->detect_source() || first->need_bgr());
  EXPECT_FALSE(pool_.ObtainFrame(first));  // a use can only be added to one still held
  // `second` is still held, so the freed frame is the one available and must be taken before the
  // pool grows.
  EXPECT_EQ(pool_.GetFrame(Add()), first);
  EXPECT_TRUE(pool_.ReleaseFrame(first) && pool_.ReleaseFrame(second));
}

TEST_F(SmallPool, AnUnobtainedFrameIsRefilledUnderANewIdWithoutStaleFlags) {
  const int old_id = Add(true, true);
  const int new_id = Add();
  // The first Add left no use behind, so the second refilled the same frame and the old id no
  // longer finds anything.
  EXPECT_EQ(pool_.pool_size(), 1u);
  EXPECT_FALSE(pool_.ObtainFrame(old_id));
  const auto frame = pool_.GetFrame(new_id);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->frame_id(), new_id);
  // The planes still hold the earlier picture: nothing may claim they are this frame's.
  EXPECT_FALSE(frame->bgr_ready() || frame->gray_ready() || frame->detect_source());
  pool_.ReleaseFrame(frame);
}

TEST_F(SmallPool, GrayIsWrittenWhileADetectionHoldsItsFrame) {
  const int detect_id = Add(true);
  ASSERT_TRUE(pool_.ObtainFrame(detect_id));
  // This Add requests neither plane; gray is written only because a detection frame is still in
  // use. Once that use is returned, the same call leaves gray_ready false.
  const auto during = pool_.GetFrame(Add());
  EXPECT_TRUE(during->gray_ready());
  EXPECT_FALSE(during->bgr_ready());
  pool_.ReleaseFrame(during);
  ASSERT_TRUE(pool_.ReleaseFrame(detect_id));
  const auto after = pool_.GetFrame(Add());
  EXPECT_FALSE(after->gray_ready());
  pool_.ReleaseFrame(after);
}

TEST_F(SmallPool, SteadyStreamRecyclesTwoFrames) {
  int previous = -1;
  for (int i = 0; i < 200; ++i) {
    const int id = Add(i % 3 == 0, true);
    // The new frame is obtained before the previous one is released, so two are in use for a
    // moment and one is free at the next Add. That is why the pool settles at exactly two.
    ASSERT_TRUE(pool_.ObtainFrame(id));
    if (previous > 0) {
      ASSERT_TRUE(pool_.ReleaseFrame(previous));
    }
    previous = id;
  }
  EXPECT_EQ(pool_.pool_size(), 2u);
}

TEST_F(SmallPool, TrimRemovesOnlyLongIdleFramesAndKeepsFifty) {
  std::vector<int> ids;
  for (int i = 0; i < 60; ++i) {
    ids.push_back(Add());
    ASSERT_TRUE(pool_.ObtainFrame(ids.back()));
  }
  for (int i = 0; i < 55; ++i) ASSERT_TRUE(pool_.ReleaseFrame(ids[i]));
  // The five newest frames, last in the pool, stay held throughout.
  const auto held = pool_.GetFrame(ids[59]);
  // Each Add refills a free frame without holding it, so the pool stays at 60 while the other idle
  // frames age. 150 adds are not enough to trim them; the 151st is.
  for (int i = 0; i < 150; ++i) Add();
  EXPECT_EQ(pool_.pool_size(), 60u);
  Add();
  // Ten of the 55 released frames go, which brings the pool to the floor of 50. The checks below
  // show that they are the last ten idle ones, 45 to 54, and that held frames are passed over.
  EXPECT_EQ(pool_.pool_size(), 50u);
  for (int i = 55; i < 60; ++i) EXPECT_TRUE(pool_.ObtainFrame(ids[i])) << "held frame " << i << " was trimmed";
  for (int i = 45; i < 55; ++i) EXPECT_FALSE(pool_.ObtainFrame(ids[i])) << "idle frame " << i << " was kept";
  // Many frames are long idle by now, but the pool may not shrink below 50.
  for (int i = 0; i < 200; ++i) Add();
  EXPECT_EQ(pool_.pool_size(), 50u);
  EXPECT_EQ(held->frame_id(), ids[59]);
  pool_.ReleaseFrame(held);
}

TEST_F(SmallPool, ATrimmedFrameStaysValidForItsHolder) {
  std::vector<std::shared_ptr<VideoFrame>> frames;
  // 51 frames is one above the floor of 50, so exactly one can be trimmed.
  for (int i = 0; i < 51; ++i) frames.push_back(pool_.GetFrame(Add(false, true)));
  const std::shared_ptr<VideoFrame> kept = frames.back();
  ASSERT_TRUE(pool_.ReleaseFrame(kept));
  const int kept_id = kept->frame_id();
  // Gives the following adds a frame to refill, so that `kept` is left idle long enough to be
  // dropped.
  ASSERT_TRUE(pool_.ReleaseFrame(frames[0]));
  // The holder of `kept` keeps a pointer but no use; the pool may drop it after its idle spell.
  for (int i = 0; i < 151; ++i) Add();
  EXPECT_EQ(pool_.pool_size(), 50u);
  EXPECT_FALSE(pool_.ObtainFrame(kept_id));
  // The shared pointer alone keeps the planes alive after the pool has let go of the frame, but it
  // counts as no use, so a release is refused.
  EXPECT_EQ(kept->gray_frame().cols, 1920);
  EXPECT_FALSE(pool_.ReleaseFrame(kept));
  // Skips the first and last entries, whose uses were already given back above.
  for (size_t i = 1; i + 1 < frames.size(); ++i) pool_.ReleaseFrame(frames[i]);
  EXPECT_EQ(pool_.total_use_count(), 0);
}

TEST_F(SmallPool, RestartWithAnotherSizeNeverReusesOldFrames) {
  const auto old_frame = pool_.GetFrame(Add(false, true));
  pool_.ReleaseFrame(old_frame);
  pool_.Stop();
  ASSERT_TRUE(pool_.Run(128, 64, false, 0));
  Nv12Image bigger = Nv12Noise(128, 64);
  const auto frame = pool_.GetFrame(pool_.AddFrame(bigger.data.data(), 128, 64, false, true));
  ASSERT_NE(frame, nullptr);
  // `old_frame` still owns the earlier object, so a new frame cannot land on the same address and
  // the comparison is meaningful.
  EXPECT_NE(frame, old_frame);
  EXPECT_EQ(frame->height(), 64);
  EXPECT_EQ(pool_.pool_size(), 1u);
  pool_.ReleaseFrame(frame);
}

// A 640 wide picture must appear three times across 1920 columns: column 1300 equals column 20.
// Every seventh row is sampled in both planes.
TEST(FrameManager, NarrowPanoramaRepeatsAroundTheSeamAcrossThePlane) {
  FrameManager pool;
  ASSERT_TRUE(pool.Run(640, 320, true, 0));
  Nv12Image src = Nv12Noise(640, 320);
  const auto frame = pool.GetFrame(pool.AddFrame(src.data.data(), 640, 320, true, false));
  ASSERT_NE(frame, nullptr);
  const cv::Mat gray = frame->gray_frame(), bgr = frame->bgr_frame();
  int mismatches = 0;
  for (int y = 0; y < 320; y += 7)
    for (int x = 640; x < 1920; ++x) {
      mismatches += gray.at<uint8_t>(y, x) != gray.at<uint8_t>(y, x % 640);
      mismatches += bgr.at<cv::Vec3b>(y, x) != bgr.at<cv::Vec3b>(y, x % 640);
    }
  EXPECT_EQ(mismatches, 0);
  pool.ReleaseFrame(frame);
}

TEST(FrameManager, WorkersReachTheCallersPoolThroughTheInterfaceObject) {
  FrameManager_Impl impl;
  ASSERT_TRUE(impl.Initialize(64, 32, false, 0));
  Nv12Image src = Nv12Noise(64, 32);
  const int id = impl.AddFrame(src.data.data(), 64, 32, false, true);
  ASSERT_TRUE(impl.ObtainFrame(id));
  FrameManager* pool = impl.GetInternelInstance();
  const auto frame = pool->GetFrame(id);
  ASSERT_NE(frame, nullptr);
  // One use came through the interface object and one through the inner pool. Both act on the same
  // counter, so either side can give uses back.
  EXPECT_EQ(frame->use_count(), 2);
  EXPECT_TRUE(pool->ReleaseFrame(id));
  EXPECT_TRUE(impl.ReleaseFrame(id));
  EXPECT_EQ(pool->total_use_count(), 0);
}

TEST(FrameManager, EnlargeBufferRepeatsTheRowStartAndRefusesNarrowPitch) {
  std::vector<uint8_t> row = {1, 2, 3, 0, 0, 0, 0, 0};
  // Source and destination are the same row: the 3 picture bytes stay and the other 5 are filled
  // from the start, wrapping after 3. With a pitch equal to the width there is nothing to fill,
  // and the call below is refused.
  EXPECT_TRUE(FrameManager::_enlarge_buffer(row.data(), 8, row.data(), 8, 3, 1));
  EXPECT_EQ(row, (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 1, 2}));
  CapturingLogSink sink;
  SetLogSink(&sink);
  EXPECT_FALSE(FrameManager::_enlarge_buffer(row.data(), 3, row.data(), 3, 3, 1));
  SetLogSink(nullptr);
  EXPECT_TRUE(sink.Contains("[WARNING][_enlarge_buffer]"));
  EXPECT_TRUE(sink.Contains("]dst stride should larger than src stride\n"));
}

TEST(FrameManager, SetBgrBufferScalesAndWidensAPackedImage) {
  FrameManager pool;
  ASSERT_TRUE(pool.Run(3840, 1080, true, 0));
  Nv12Image src = Nv12Fixture(3840, 1080);
  cv::Mat bgr;
  cv::cvtColor(cv::Mat(1080 * 3 / 2, 3840, CV_8UC1, src.data.data()), bgr, cv::COLOR_YUV2BGR_NV12);
  const auto frame = pool.GetFrame(pool.AddFrame(src.data.data(), 3840, 1080, false, false));
  // Takes a packed image of the full input size, scales it to 1760 x 494 and repeats 160 columns.
  // It writes the plane but does not raise bgr_ready.
  ASSERT_TRUE(pool._set_bgr_buffer(bgr.data, frame));
  cv::Mat expected;
  cv::resize(bgr, expected, cv::Size(1760, 494), 0, 0, cv::INTER_LINEAR);
  cv::hconcat(expected, expected(cv::Rect(0, 0, 160, 494)), expected);
  EXPECT_EQ(cv::norm(frame->bgr_frame()(cv::Rect(0, 0, 1920, 494)), expected, cv::NORM_INF), 0.0);
  EXPECT_FALSE(frame->bgr_ready());
  EXPECT_FALSE(pool._set_bgr_buffer(nullptr, frame));
  pool.ReleaseFrame(frame);
}

}  // namespace
