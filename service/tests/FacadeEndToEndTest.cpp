// The facade over the real engine, fed the sample panorama clip frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <cstring>
#include <sstream>
#include <thread>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "IKetrelServiceManage.h"
#include "KetrelRoiPair.h"
#include "dispatch/ManualClock.h"
#include "dispatch/ManualMainQueue.h"
#include "SampleSupport.h"

namespace {

using namespace std::chrono_literals;

constexpr int kW = 4992, kH = 1248;

class FacadeEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    truth_ = sample::ReadTruth(std::string(CORVALLE_SAMPLE_DIR) + "/panorama_truth.csv");
    ASSERT_FALSE(truth_.empty());
    clip_.open(std::string(CORVALLE_SAMPLE_DIR) + "/panorama.avi");
    ASSERT_TRUE(clip_.isOpened());
    IKetrelServiceManage::Dependencies deps;
    deps.main_queue = &main_;
    deps.clock = &clock_;
    deps.ids = &ids_;
    deps.system_log = [](const std::string&) {};
    deps.console = [](const std::string&) {};
    facade_ = std::make_unique<IKetrelServiceManage>(std::move(deps));
    facade_->initManager();
    facade_->setup(kW, kH, 1280, 720, 1280, 320, kW, kH, true, nullptr);
    facade_->addLayoutObservable([this](const LayoutResult& r) {
      main_pairs_ = r.pairs(LayoutResult::kMain1).size() + r.pairs(LayoutResult::kMain2).size() +
                    r.pairs(LayoutResult::kMain3).size();
      main1_ = r.dictionaries(LayoutResult::kMain1);
      small1_ = r.dictionaries(LayoutResult::kSmall1);
    });
    facade_->enableSmallVideoWindow(true);
    facade_->setDisplayMode(10);  // the layout engine is shared by the process: start from compose
  }

  // One clip frame (the clip loops) through the facade; answers the truth index.
  int Frame() {
    if (!clip_.read(bgr_)) {
      clip_.set(cv::CAP_PROP_POS_FRAMES, 0);
      index_ = 0;
      clip_.read(bgr_);
    }
    sample::BgrToNv12(bgr_, nv12_);
    bool done = false;
    facade_->imageProcessWithPixelBuffer(ServicePixelBuffer::PackedNV12(nv12_, kW, kH), [&] { done = true; });
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!done && std::chrono::steady_clock::now() < deadline) {
      if (main_.Drain() == 0) std::this_thread::sleep_for(100us);
    }
    EXPECT_TRUE(done);
    clock_.Advance(33ms);
    return index_++;
  }

  // Frames until the manager holds `count` detected regions (bounded).
  int FramesUntilRegions(size_t count) {
    int index = 0;
    for (int i = 0; i < 400; ++i) {
      index = Frame();
      if (Regions().size() >= count) break;
    }
    return index;
  }

  std::vector<Extended_Rect> Regions() { return facade_->rectManager()->GetRegions(); }

  std::map<int, std::vector<rect>> truth_;
  cv::VideoCapture clip_;
  cv::Mat bgr_;
  std::vector<uint8_t> nv12_;
  int index_ = 0;
  RegionIdCounter ids_{0};
  ManualClock clock_;
  ManualMainQueue main_;
  std::unique_ptr<IKetrelServiceManage> facade_;
  size_t main_pairs_ = 0;
  IKetrelServiceManage::LayoutArrays main1_, small1_;
};

TEST_F(FacadeEndToEnd, RegionsAppearForThePeopleAndFollowThem) {
  facade_->SetDetectResultOverlappingThreshold(0.3f);
  facade_->EnableAutoDetectTracking();
  facade_->enableAutoDetect(true, 100000);  // one detection now, then trackers only
  const size_t people = truth_.at(0).size();
  FramesUntilRegions(people);
  ASSERT_EQ(Regions().size(), people);
  EXPECT_GT(main_pairs_, 0u);
  EXPECT_GT(small1_.size(), 0u);

  // Thirty frames later the trackers still hold every person.
  int index = 0;
  for (int i = 0; i < 30; ++i) index = Frame();
  const auto regions = Regions();
  for (const rect& face : truth_.at(index)) {
    const bool covered = std::any_of(regions.begin(), regions.end(), [&](const Extended_Rect& r) {
      return r.is_tracked && sample::CentreInRegion(r.display_rect, face, float(kW));
    });
    EXPECT_TRUE(covered) << "person " << face.id << " at frame " << index;
  }
}

TEST_F(FacadeEndToEnd, ModesSwitchAndLayOutTheRegions) {
  facade_->SetDetectResultOverlappingThreshold(0.3f);
  facade_->EnableAutoDetectTracking();
  facade_->enableAutoDetect(true, 100000);
  FramesUntilRegions(truth_.at(0).size());
  std::map<int64_t, std::vector<DictRect>> layouts;
  for (int64_t mode : {10, 11, 12, 13, 14, 15, 16, 17, 18}) {
    facade_->setDisplayMode(mode);
    Frame();
    Frame();
    EXPECT_GT(main_pairs_, 0u) << "display id " << mode;
    for (const Dictionary& d : main1_) layouts[mode].push_back(KetrelRoiPair(d).dst_rect().rect());
  }
  // Compose shows a cell per group, focus one full picture: the switch reached the engine.
  EXPECT_NE(layouts[10], layouts[11]);
  EXPECT_NE(layouts[11], layouts[17]);
}

TEST_F(FacadeEndToEnd, PinsManualRegionsAndIgnoreAreasAct) {
  facade_->SetDetectResultOverlappingThreshold(0.3f);
  // An ignore area over the first person: that person gets no region.
  const rect first = truth_.at(0).at(0);
  facade_->StartIgnoreAreaEditing();
  facade_->AddNewRect(int(first.x - 40), int(first.y - 40), int(first.x + first.width + 40),
                      int(first.y + first.height + 40));
  facade_->EndIgnoreAreaEditing(true);
  facade_->enableAutoDetect(true, 100000);
  FramesUntilRegions(truth_.at(0).size() - 1);
  for (int i = 0; i < 5; ++i) Frame();
  auto regions = Regions();
  EXPECT_EQ(regions.size(), truth_.at(0).size() - 1);
  for (const auto& r : regions) EXPECT_FALSE(sample::CentreInRegion(r.display_rect, first, float(kW))) << "region " << r.id();

  // A drawn region joins them; pinning it shows its pin in the main picture.
  facade_->AddNewRect(100, 100, 500, 500);
  Frame();
  regions = Regions();
  ASSERT_EQ(regions.size(), truth_.at(0).size());
  const int manual = regions.back().id();
  auto pin_shown = [&] {
    return std::any_of(main1_.begin(), main1_.end(), [](const Dictionary& d) { return KetrelRoiPair(d).has_pin_icon(); });
  };
  EXPECT_FALSE(pin_shown());
  facade_->PinRect(manual);
  Frame();
  Frame();
  EXPECT_TRUE(facade_->IsRectPinned(manual));
  EXPECT_TRUE(pin_shown());

  // Removing it takes it out at the next frame.
  facade_->RemoveRect(false, manual);
  Frame();
  EXPECT_EQ(Regions().size(), truth_.at(0).size() - 1);
}

}  // namespace
