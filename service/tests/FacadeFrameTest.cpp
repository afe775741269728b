#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <thread>

#include "FacadeFixture.h"

using namespace std::chrono_literals;

namespace {

// The per-frame calls, without the set-up ones.
std::vector<std::string> FrameCalls(const CallLog& log) {
  std::vector<std::string> calls;
  for (const auto& line : log.Lines()) {
    for (const char* prefix : {"pool.AddFrame", "pool.ObtainFrame", "pool.ReleaseFrame", "detector.Detect",
                               "corr.", "flow.", "layout.SetRects", "layout.DoBufferLayout_ROIPairs"}) {
      if (line.rfind(prefix, 0) == 0) calls.push_back(line);
    }
  }
  return calls;
}

}  // namespace

using FacadeFrameTest = FacadeFixture;

TEST_F(FacadeFrameTest, OneFrameRunsTheStepsInOrderAndDeliversLayoutBeforeCompletion) {
  engine.log.Clear();
  Frame();
  EXPECT_EQ(FrameCalls(engine.log), (std::vector<std::string>{"pool.AddFrame bgr=0 gray=0", "pool.ObtainFrame 1",
                                                              "detector.Detect 1 queue", "layout.SetRects 0 0",
                                                              "layout.DoBufferLayout_ROIPairs", "pool.ReleaseFrame 1"}));
  EXPECT_EQ(deliveries, (std::vector<std::string>{"layout 0 0 0 0 0", "complete"}));
}

TEST_F(FacadeFrameTest, DetectionFrameAsksForBothPlanesAndADetectedRegionStartsTheCorrelationTracker) {
  engine.detector->Script({rect{10, 4, 8, 8, -1}});
  facade->SetMinRectSideLength(8);
  facade->EnableAutoDetectTracking();
  facade->enableAutoDetect(true, 1000);
  engine.log.Clear();
  Frame();
  const auto calls = FrameCalls(engine.log);
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0], "pool.AddFrame bgr=1 gray=1");
  EXPECT_EQ(calls[2], "detector.Detect 1 detect");
  EXPECT_EQ(engine.log.With("corr.SetTrackRects"), (std::vector<std::string>{"corr.SetTrackRects 1"}));
  EXPECT_EQ(engine.log.With("flow.SetTrackRects"), (std::vector<std::string>{"flow.SetTrackRects 0"}));
  ASSERT_EQ(facade->rectManager()->GetRegions().size(), 1u);

  // Next frame: a region is tracked, so the pool makes the gray plane and both trackers run.
  engine.log.Clear();
  Frame();
  EXPECT_EQ(FrameCalls(engine.log)[0], "pool.AddFrame bgr=0 gray=1");
  EXPECT_EQ(engine.log.With("corr.Track").size(), 1u);
  EXPECT_EQ(engine.log.With("flow.Track").size(), 1u);
}

TEST_F(FacadeFrameTest, OneMissedDetectionKeepsTheRegion) {
  // Each result is merged once, so a region lives through one detection without it.
  facade->SetMinRectSideLength(8);
  facade->enableAutoDetect(true, 0);
  engine.detector->Script({rect{10, 4, 8, 8, -1}});
  Frame();
  ASSERT_EQ(facade->rectManager()->GetRegions().size(), 1u);
  engine.detector->Script({});
  Frame();
  EXPECT_EQ(facade->rectManager()->GetRegions().size(), 1u);
  engine.detector->Script({});
  Frame();
  EXPECT_EQ(facade->rectManager()->GetRegions().size(), 0u);
}

TEST_F(FacadeFrameTest, DetectionCadence) {
  struct Case {
    const char* name;
    bool auto_detect;
    int interval_ms;
    bool one_click;
    std::vector<int> detection_frames;  // of ten frames 100 ms apart
  };
  const Case cases[] = {
      {"off: never", false, 1000, false, {}},
      {"on, 300 ms: the first frame, then every third", true, 300, false, {0, 3, 6, 9}},
      {"on, 0 ms: every frame", true, 0, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"one click while off: exactly once", false, 1000, true, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make();
    int detects = 0, onces = 0;
    std::vector<std::string> order;
    facade->addDetectObservable([&] { ++detects, order.push_back("detect"); });
    facade->addDetectOnceObservable([&] { ++onces, order.push_back("once"); });
    facade->enableAutoDetect(c.auto_detect, c.interval_ms);
    if (c.one_click) facade->detectOnce();
    std::vector<int> seen;
    for (int frame = 0; frame < 10; ++frame) {
      engine.log.Clear();
      Frame();
      if (!engine.log.With("detector.Detect").empty() && engine.log.With("detector.Detect")[0].ends_with("detect")) {
        seen.push_back(frame);
      }
      clock.Advance(100ms);
    }
    EXPECT_EQ(seen, c.detection_frames);
    EXPECT_EQ(detects, static_cast<int>(c.detection_frames.size()));
    EXPECT_EQ(onces, c.one_click ? 1 : 0);
    if (c.one_click) {
      EXPECT_EQ(order, (std::vector<std::string>{"detect", "once"}));
    }
    EXPECT_EQ(facade->imageCount(), static_cast<int>(c.detection_frames.size()));
  }
}

// A detector still busy with the previous detection skips a request: the facade must not count
// it as run, nor restart its timer, nor drop a one-click or forced request; the next frame asks
// again and the interval counts from the detection that ran.
TEST_F(FacadeFrameTest, EveryDetectionRequestRunsOrIsReportedSkipped) {
  struct Case {
    const char* name;
    bool one_click;
    std::vector<int> busy_frames;       // frames (100 ms apart) at whose start the detector is busy
    std::vector<int> detection_frames;  // frames whose request the detector took
  };
  const Case cases[] = {
      // Interval 300 ms: due at 0, taken; due at 3 but busy 3-4, taken at 5; due again at 8.
      {"timed", false, {3, 4}, {0, 5, 8}},
      // The forced first request meets a busy detector: it waits, then runs, and the timer
      // counts from frame 2.
      {"forced first", false, {0, 1}, {2, 5, 8}},
      {"one click while busy", true, {0, 1, 2}, {3, 6, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make();
    int detects = 0, onces = 0;
    facade->addDetectObservable([&] { ++detects; });
    facade->addDetectOnceObservable([&] { ++onces; });
    facade->enableAutoDetect(true, 300);
    if (c.one_click) facade->detectOnce();
    std::vector<int> taken, asked;
    for (int frame = 0; frame < 10; ++frame) {
      engine.detector->busy = std::find(c.busy_frames.begin(), c.busy_frames.end(), frame) != c.busy_frames.end();
      const auto before = facade->detectionCounts();
      engine.log.Clear();
      Frame();
      const auto after = facade->detectionCounts();
      if (after.run > before.run) taken.push_back(frame);
      if (after.requested > before.requested) asked.push_back(frame);
      clock.Advance(100ms);
    }
    EXPECT_EQ(taken, c.detection_frames);
    const auto counts = facade->detectionCounts();
    EXPECT_EQ(counts.requested, counts.run + counts.skipped);
    EXPECT_EQ(counts.run, static_cast<int64_t>(c.detection_frames.size()));
    EXPECT_EQ(detects, static_cast<int>(c.detection_frames.size())) << "the detect closure runs only for runs";
    EXPECT_EQ(onces, c.one_click ? 1 : 0);
    EXPECT_EQ(facade->imageCount(), static_cast<int>(c.detection_frames.size()));
    // Every busy frame with a due request asked and was told it was skipped.
    for (int busy : c.busy_frames) {
      EXPECT_NE(std::find(asked.begin(), asked.end(), busy), asked.end()) << "frame " << busy;
    }
  }
}

// The layout keeps a region's tag, so the facade tells it only of new or changed ones.
TEST_F(FacadeFrameTest, NameTagsReachTheLayoutOnlyWhenTheyChange) {
  RectManager& regions = *facade->rectManager();
  ASSERT_TRUE(regions.AddManualRect(rect{40, 20, 60, 60, -1}));
  ASSERT_TRUE(regions.AddManualRect(rect{200, 20, 60, 60, -1}));
  Frame();
  const auto shown = regions.GetRegions();
  ASSERT_EQ(shown.size(), 2u);
  PersonInfo ada;
  ada.person_id = 5;
  std::strcpy(ada.name, "Ada");
  ASSERT_TRUE(regions.SetPersonInfoByRectid(&ada, shown[0].id()));
  engine.log.Clear();
  for (int i = 0; i < 3; ++i) Frame();
  const std::string a = std::to_string(shown[0].id());
  EXPECT_EQ(engine.log.With("layout.SetNameTag"),
            (std::vector<std::string>{"layout.SetNameTag " + a + " Ada / Company / Title"}));

  std::strcpy(ada.company, "Mill");
  ASSERT_TRUE(regions.SetPersonInfoByRectid(&ada, shown[0].id()));
  engine.log.Clear();
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(engine.log.With("layout.SetNameTag"),
            (std::vector<std::string>{"layout.SetNameTag " + a + " Ada / Mill / Title"}));
}

TEST_F(FacadeFrameTest, TimedDetectionRunsWhileADetectedRegionIsTrackedEvenWhenOff) {
  facade->SetMinRectSideLength(8);
  facade->EnableAutoDetectTracking();
  engine.detector->Script({rect{10, 4, 8, 8, -1}});
  facade->enableAutoDetect(false, 500);
  facade->detectOnce();
  Frame();  // the one-click detection makes a tracked detected region
  ASSERT_TRUE(facade->rectManager()->HasDetectRectTracked());
  clock.Advance(400ms);
  engine.log.Clear();
  Frame();
  EXPECT_EQ(engine.log.With("detector.Detect 2")[0], "detector.Detect 2 queue");
  clock.Advance(200ms);
  engine.log.Clear();
  Frame();
  EXPECT_EQ(engine.log.With("detector.Detect 3")[0], "detector.Detect 3 detect");
}

TEST_F(FacadeFrameTest, FramesThatDoNotFitAreRefusedButCompleted) {
  std::vector<uint8_t> packed(kW * kH * 3 / 2, 1);
  struct Case {
    const char* name;
    ServicePixelBuffer frame;
  };
  ServicePixelBuffer bgra = ServicePixelBuffer::PackedNV12(packed, kW, kH);
  bgra.format = ServicePixelBuffer::Format::BGRA;
  ServicePixelBuffer short_uv = ServicePixelBuffer::PackedNV12(std::span(packed).first(kW * kH + 10), kW, kH);
  ServicePixelBuffer narrow_stride = ServicePixelBuffer::PackedNV12(packed, kW, kH);
  narrow_stride.y_stride = kW - 2;
  ServicePixelBuffer wide_stride = ServicePixelBuffer::PackedNV12(packed, kW, kH);
  wide_stride.y_stride = kW + 2;  // the plane then ends before the last row
  const Case cases[] = {
      {"other size", ServicePixelBuffer::PackedNV12(packed, kW, kH - 2)},
      {"BGRA", bgra},
      {"short UV plane", short_uv},
      {"stride below the width", narrow_stride},
      {"stride past the plane", wide_stride},
      {"no planes", ServicePixelBuffer{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.log.Clear();
    facade->imageProcessWithPixelBuffer(c.frame, [this] { deliveries.push_back("complete"); });
    WaitForQueue();
    EXPECT_TRUE(engine.log.With("pool.AddFrame").empty());
  }
  // A good frame still goes through afterwards.
  Frame();
  EXPECT_EQ(engine.log.With("pool.AddFrame").size(), 1u);
}

TEST_F(FacadeFrameTest, PaddedRowsAreCopiedPacked) {
  const size_t stride = kW + 16;
  std::vector<uint8_t> y(stride * kH), uv(stride * kH / 2);
  for (size_t row = 0; row < kH; ++row) std::fill_n(y.begin() + row * stride, kW, static_cast<uint8_t>(row));
  for (size_t row = 0; row < kH / 2; ++row) std::fill_n(uv.begin() + row * stride, kW, static_cast<uint8_t>(100 + row));
  ServicePixelBuffer frame;
  frame.width = kW, frame.height = kH;
  frame.y = y, frame.y_stride = stride, frame.uv = uv, frame.uv_stride = stride;
  facade->imageProcessWithPixelBuffer(frame, [this] { deliveries.push_back("complete"); });
  WaitForQueue();
  const auto& copy = engine.pool->last_frame;
  ASSERT_EQ(copy.size(), size_t{kW * kH * 3 / 2});
  EXPECT_EQ(copy[5 * kW + kW - 1], 5);
  EXPECT_EQ(copy[kW * kH + 3 * kW], 103);
  EXPECT_EQ(copy.back(), 100 + kH / 2 - 1);
}

TEST_F(FacadeFrameTest, ASecondFrameInFlightIsRefusedWithoutTouchingTheCopy) {
  std::promise<void> go = HoldFrameInDetector(1);
  std::vector<uint8_t> second(kW * kH * 3 / 2, 2);
  facade->imageProcessWithPixelBuffer(ServicePixelBuffer::PackedNV12(second, kW, kH), [this] { deliveries.push_back("refused"); });
  main.Drain();
  EXPECT_EQ(deliveries, (std::vector<std::string>{"refused"}));
  engine.detector->on_detect = nullptr;
  go.set_value();
  WaitForQueue();
  EXPECT_EQ(engine.pool->last_frame.front(), 1);
}

TEST_F(FacadeFrameTest, ReleaseWaitsForTheFrameInFlightThenFreesUsersBeforeThePool) {
  std::promise<void> go = HoldFrameInDetector(1);
  auto released = std::async(std::launch::async, [&] { facade->releaseKetrelInst(); });
  EXPECT_EQ(released.wait_for(50ms), std::future_status::timeout);  // still held by the frame
  go.set_value();
  released.get();

  std::vector<std::string> tail;
  for (const auto& line : engine.log.Lines()) {
    if (line.rfind("release", 0) == 0 || line == "recognizer.Stop" || line.rfind("pool.ReleaseFrame", 0) == 0) {
      tail.push_back(line);
    }
  }
  EXPECT_EQ(tail, (std::vector<std::string>{"pool.ReleaseFrame 1", "release detector", "release corr", "release flow",
                                            "recognizer.Stop", "release recognizer", "release layout",
                                            "release layout setting", "release pool"}));
  // The frame's layout was delivered after release began: no observer runs, the completion does.
  main.Drain();
  EXPECT_EQ(deliveries, (std::vector<std::string>{"complete"}));

  // Everything after release is a quiet no-op; frames are refused but completed.
  engine.log.Clear();
  facade->imageProcessWithPixelBuffer(ServicePixelBuffer::PackedNV12(held_pixels, kW, kH), [this] { deliveries.push_back("complete"); });
  main.Drain();
  EXPECT_EQ(deliveries.back(), "complete");
  facade->AddNewRect(0, 0, 10, 10);
  facade->setDisplayMode(11);
  EXPECT_FALSE(facade->IsRectPinned(1));
  EXPECT_TRUE(engine.log.Lines().empty());
}

TEST_F(FacadeFrameTest, UserRequestsReachTheTrackersOnTheNextFrame) {
  facade->AddNewRect(8, 4, 30, 20);
  Frame();
  ASSERT_EQ(facade->rectManager()->GetRegions().size(), 1u);
  const int id = facade->rectManager()->GetRegions().at(0).id();
  // Toggling tracking of a drawn region hands it to the optical-flow tracker, and back.
  facade->ChangeRectTracked(false, id);
  EXPECT_TRUE(engine.log.With("flow.SetTrackRects").empty());  // applied on the queue, not here
  Frame();
  EXPECT_EQ(engine.log.With("flow.SetTrackRects").back(), "flow.SetTrackRects 1");
  facade->ChangeRectTracked(true, id);
  Frame();
  EXPECT_EQ(engine.log.With("flow.SetTrackRects").back(), "flow.SetTrackRects 0");
}
