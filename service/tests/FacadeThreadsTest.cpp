// Everything the application may do at once from its threads while frames run: output resets,
// icon changes, region edits, offsets, tuning, a second setup, and a release from a queue observer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FacadeFixture.h"

namespace {

using FacadeThreadsTest = FacadeFixture;

TEST_F(FacadeThreadsTest, CallersOnSeveralThreadsDuringFramesAndRelease) {
  std::atomic<int> detections{0};
  facade->addDetectObservable([this, &detections] {
    if (++detections == 40) facade->releaseKetrelInst();
  });
  std::atomic<bool> stop{false};
  std::vector<std::thread> callers;
  callers.emplace_back([&] {
    for (int i = 0; !stop; ++i) {
      facade->reset(i % 2 ? 1920 : 1280, i % 2 ? 1080 : 720);
      facade->replacePinIconPath(i % 2 ? "/abs/pin.png" : "");
      facade->replaceDefaultLogoPath(i % 2 ? "logo.png" : "");
      facade->replaceNormalTagPath(i % 3 ? "tag.png" : "");
    }
  });
  callers.emplace_back([&] {
    for (int i = 0; !stop; ++i) {
      facade->AddNewRect(i % 40, 2, i % 40 + 12, 20);
      facade->SetTempRect(1, 1, 9, 9);
      bool tracked = false, detected = false;
      int idx = -1;
      if (facade->FindRect(5, 10, &tracked, &detected, &idx)) facade->RemoveRect(tracked, idx);
      facade->CancelTempRect();
      facade->SetFocusModeManualRect(i % 50, 0, 20, 16);
      facade->setContentOffset(i);
      if (i % 25 == 0) facade->ClearAllRect();
    }
  });
  callers.emplace_back([&] {
    for (int i = 0; !stop; ++i) {
      facade->SetMaxGridCount(4 + i % 3);
      facade->EnableROIAutoMerge(i % 2 == 0);
      facade->SetPIPSmallWindowSize(1 + i % 3);
      facade->SetBeamformingHightlightTime(100);
      facade->SetMinRectSideLength(40 + i % 10);
      int people = 0;
      facade->getAllPersonInfosCount(&people);
    }
  });
  callers.emplace_back([&] {
    for (int i = 0; i < 6 && !stop; ++i) facade->setup(kW, kH, i % 2 ? 1920 : 1280, i % 2 ? 1080 : 720, 32, 16, kW, kH, true, "");
  });
  for (int frame = 0; frame < 120; ++frame) {
    facade->detectOnce();
    Frame();
  }
  stop = true;
  for (auto& caller : callers) caller.join();
  EXPECT_GE(detections.load(), 40);
  EXPECT_FALSE(engine.log.With("release detector").empty());
  // Released: frames are refused and still completed, edits are quiet.
  Frame();
  EXPECT_FALSE(system_log.With("imageProcessWithPixelBuffer refused").empty());
}

}  // namespace
