#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "FakeEngine.h"
#include "IKetrelServiceManage.h"
#include "dispatch/ManualClock.h"
#include "dispatch/ManualMainQueue.h"

// A facade over recording fakes, set up at a small 360-degree source, with a manual clock and
// a main queue drained by hand.
class FacadeFixture : public ::testing::Test {
 protected:
  static constexpr int kW = 64, kH = 32;

  void SetUp() override { Make(); }

  void Make(int out_w = 1280, int out_h = 720, bool is_360 = true) {
    IKetrelServiceManage::Dependencies deps;
    deps.main_queue = &main;
    deps.clock = &clock;
    deps.engine = &engine;
    deps.ids = &ids;
    deps.resource_folder = "/opt/corvalle/resources";
    deps.system_log = [this](const std::string& line) { system_log.Add(line); };
    deps.console = [this](const std::string& line) { console.Add(line); };
    facade = std::make_unique<IKetrelServiceManage>(std::move(deps));
    facade->initManager();
    facade->setup(kW, kH, out_w, out_h, 32, 16, kW, kH, is_360, "");
    facade->addLayoutObservable([this](const LayoutResult& r) {
      std::string line = "layout";
      for (int list = 0; list < LayoutResult::kListCount; ++list)
        line += " " + std::to_string(r.pairs(static_cast<LayoutResult::List>(list)).size());
      deliveries.push_back(line);
      last_main1 = r.dictionaries(LayoutResult::kMain1);
    });
  }

  // Hands in one packed frame and runs it to its completion.
  void Frame() {
    std::vector<uint8_t> pixels(kW * kH * 3 / 2, 7);
    facade->imageProcessWithPixelBuffer(ServicePixelBuffer::PackedNV12(pixels, kW, kH),
                                        [this] { deliveries.push_back("complete"); });
    WaitForQueue();
  }

  // Hands in a packed frame of `value` pixels and returns once the detector holds it; it stays
  // there until the answered promise is set.
  std::promise<void> HoldFrameInDetector(uint8_t value) {
    auto entered = std::make_shared<std::promise<void>>();
    std::future<void> held = entered->get_future();
    std::promise<void> go;
    // A test may replace the hook while the frame waits in it: the wait holds its own copies.
    auto released = std::make_shared<std::shared_future<void>>(go.get_future().share());
    engine.detector->on_detect = [entered, released] {
      const auto wake = released;
      entered->set_value();
      wake->wait();
    };
    held_pixels.assign(kW * kH * 3 / 2, value);
    facade->imageProcessWithPixelBuffer(ServicePixelBuffer::PackedNV12(held_pixels, kW, kH),
                                        [this] { deliveries.push_back("complete"); });
    held.wait();
    return go;
  }

  // Drains the main queue until one more completion has run (the frame runs on the
  // processing thread; this waits for it, bounded).
  void WaitForQueue() {
    const auto before = Completions();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Completions() == before && std::chrono::steady_clock::now() < deadline) {
      if (main.Drain() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_GT(Completions(), before) << "the frame never completed";
  }
  long Completions() const { return std::count(deliveries.begin(), deliveries.end(), "complete"); }

  RegionIdCounter ids{0};
  ManualClock clock;
  ManualMainQueue main;
  FakeEngine engine;
  CallLog system_log, console;  // before the facade: it logs while it goes
  std::unique_ptr<IKetrelServiceManage> facade;
  std::vector<std::string> deliveries;
  IKetrelServiceManage::LayoutArrays last_main1;
  std::vector<uint8_t> held_pixels;  // the frame HoldFrameInDetector handed in
};
