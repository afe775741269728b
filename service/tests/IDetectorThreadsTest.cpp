#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "DetectorFixture.h"
#include "system/TranslationStatus.h"

using namespace detector_test;

TEST(IDetectorThreads, ResultsAreTakenWhileRequestsPublishThem) {
  Lines log, diagnostics;
  IDetector detector(WithNetwork(TinyNetwork(), log, diagnostics));
  GreyFrame bright(640, 600, kBright);
  GreyFrame dark(640, 600, kDark);
  int taken = 0;
  std::vector<DetectorRect> rects;
  // The processing queue's side: hand in frames and collect whatever is published, as the
  // per-frame step does, while the detector's queue runs requests.
  for (int frame = 0; frame < 400 && taken < 6; ++frame) {
    detector.detect((frame / 50) % 2 == 0 ? bright.View() : dark.View());
    if (detector.TakeResult(rects)) {
      ++taken;
      EXPECT_LE(rects.size(), 1u);
    }
    std::this_thread::yield();
  }
  detector.WaitForRequest();
  if (detector.TakeResult(rects)) ++taken;
  EXPECT_GE(taken, 1);
  EXPECT_FALSE(detector.inDetect());
}

TEST(IDetectorThreads, DestroyedWhileARequestRunsWaitsForIt) {
  Lines log, diagnostics;
  GreyFrame frame(640, 600, kBright);
  {
    IDetector detector(WithNetwork(TinyNetwork(), log, diagnostics));
    detector.detect(frame.View());
  }
  EXPECT_EQ(log.Count("[IDetector] Start FD"), 1);
}

TEST(IDetectorThreads, SharedIsMadeOnceUnderConcurrentFirstUse) {
  IDetector* seen[4] = {};
  std::vector<std::thread> threads;
  for (IDetector*& s : seen) threads.emplace_back([&s] { s = &IDetector::shared(); });
  for (std::thread& t : threads) t.join();
  for (IDetector* s : seen) EXPECT_EQ(s, seen[0]);
  // Linux never runs translated unless the setting forces it.
  if (std::getenv(TranslationStatus::kForceVariable) == nullptr) {
    EXPECT_FALSE(seen[0]->runningWithRosetta());
  }
}
