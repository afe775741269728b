// The camera manager over the real vision service, fed the sample panorama through the
// scripted capture back end at 30 frames a second of virtual time.
#include <opencv2/videoio.hpp>

#include <fstream>
#include <set>
#include <thread>

#include "CameraFixture.h"
#include "Manager/KetrelVisionService.h"
#include "SampleSupport.h"

using namespace std::chrono_literals;

namespace {

class CameraEndToEndTest : public CameraFixture {
 protected:
  void SetUp() override {
    truth = sample::ReadTruth(std::string(CORVALLE_SAMPLE_DIR) + "/panorama_truth.csv");
    ASSERT_FALSE(truth.empty());
    clip.open(std::string(CORVALLE_SAMPLE_DIR) + "/panorama.avi");
    ASSERT_TRUE(clip.isOpened());
    // The settings as installed.
    std::ifstream installed(std::string(CORVALLE_APP_RESOURCES) + "/installed/Corvalle/config/Custom config.json");
    Config().applyCustomConfig(nlohmann::json::parse(installed));
    makeService = [this] {
      IKetrelServiceManage::Dependencies deps;
      deps.main_queue = main.get();
      deps.clock = &scheduler.clock();
      deps.ids = &ids;
      deps.system_log = [this](const std::string& line) {
        std::lock_guard lock(linesMutex);
        serviceLines.push_back(line);
      };
      deps.console = [](const std::string&) {};
      auto service = std::make_shared<KetrelVisionService>(std::move(deps));
      real = service.get();
      return service;
    };
  }

  // The services log into this fixture's members: they go first.
  void TearDown() override {
    manager.reset();
    RunAll();
  }

  std::shared_ptr<PixelBuffer> NextFrame() {
    if (!clip.read(bgr)) {
      clip.set(cv::CAP_PROP_POS_FRAMES, 0);
      clip.read(bgr);
    }
    sample::BgrToNv12(bgr, nv12);
    auto frame = PixelBuffer::Create(PixelFormat::NV12FullRange, bgr.cols, bgr.rows);
    const auto w = static_cast<std::size_t>(bgr.cols), h = static_cast<std::size_t>(bgr.rows);
    auto y = frame->mutablePlane(0), uv = frame->mutablePlane(1);
    for (std::size_t r = 0; r < h; ++r) std::memcpy(y.data() + r * frame->stride(), nv12.data() + r * w, w);
    for (std::size_t r = 0; r < h / 2; ++r) {
      std::memcpy(uv.data() + r * frame->stride(), nv12.data() + w * h + r * w, w);
    }
    return frame;
  }

  // Delivers a frame and waits (in real time, bounded) until it has completed.
  void FrameThroughTheService(int extraFrames = 0) {
    capture.deliver(NextFrame());
    for (int i = 0; i < extraFrames; ++i) capture.deliver(NextFrame());
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (manager->frameInFlight() && std::chrono::steady_clock::now() < deadline) {
      if (main->Drain() == 0) std::this_thread::sleep_for(1ms);
    }
    ASSERT_FALSE(manager->frameInFlight());
    RunAll();
    Advance(33ms, 33ms);
  }

  std::vector<std::string> ServiceLines() {
    std::lock_guard lock(linesMutex);
    return serviceLines;
  }

  std::map<int, std::vector<rect>> truth;
  cv::VideoCapture clip;
  cv::Mat bgr;
  std::vector<std::uint8_t> nv12;
  RegionIdCounter ids{0};
  KetrelVisionService* real = nullptr;
  std::mutex linesMutex;
  std::vector<std::string> serviceLines;
  int layouts = 0;
  std::size_t lastMainPairs = 0;
};

struct Window {};

TEST_F(CameraEndToEndTest, PeopleGetRegionsAndTheRatesArePublished) {
  Connect();
  ASSERT_NE(real, nullptr);
  ASSERT_EQ(manager->connectMode->value(), ConnectMode::connected);
  manager->addRoiObserver(Window{}, [this](const auto& mainList, const auto&) {
    ++layouts;
    lastMainPairs = mainList.size();
  });
  std::vector<std::int64_t> fps, engineFps;
  manager->FPS->addValueChanged([&](std::int64_t v) { fps.push_back(v); });
  manager->ketrelFPS->addValueChanged([&](std::int64_t v) { engineFps.push_back(v); });

  const std::size_t people = truth.at(0).size();
  for (int i = 0; i < 150 && real->facade().rectManager()->GetRegions().size() < people; ++i) {
    FrameThroughTheService();
  }
  EXPECT_EQ(real->facade().rectManager()->GetRegions().size(), people);
  EXPECT_GT(layouts, 0);
  EXPECT_GT(lastMainPairs, 0u);

  // Frames arriving while one is in flight are kept from the service by the manager.
  for (int i = 0; i < 40; ++i) FrameThroughTheService(2);
  for (const auto& line : ServiceLines()) EXPECT_EQ(line.find("still in flight"), std::string::npos) << line;

  ASSERT_FALSE(fps.empty());
  EXPECT_GT(*std::max_element(fps.begin(), fps.end()), 0);
  EXPECT_GT(*std::max_element(engineFps.begin(), engineFps.end()), 0);
  EXPECT_THAT(Warnings(), testing::Not(testing::Contains("Retry Connection !!")));

  // A slider burst while frames flow reaches the camera as two transfers: the first and the last.
  cameraControl->ClearRequests();
  for (float v : {0.2f, 0.3f, 0.4f, 0.5f}) manager->enqueueUVCEvent(UVCMode::brightness, v);
  FrameThroughTheService();
  int sets = 0;
  for (const auto& r : cameraControl->Requests()) sets += r.setup.bmRequestType == 0x21 && (r.setup.wValue >> 8) == 0x02;
  EXPECT_EQ(sets, 2);
  EXPECT_FLOAT_EQ(manager->brightness().value, 0.5f);
}


// Still people keep their regions, and so their place in the picture, from one detection pass
// to the next.
TEST_F(CameraEndToEndTest, PeopleKeepTheirRegionsAcrossDetectionPasses) {
  Connect();
  ASSERT_NE(real, nullptr);
  RectManager& regions = *real->facade().rectManager();
  const std::size_t people = truth.at(0).size();
  for (int i = 0; i < 150 && regions.GetRegions().size() < people; ++i) FrameThroughTheService();
  ASSERT_EQ(regions.GetRegions().size(), people);
  std::set<int> ids;
  for (const auto& region : regions.GetRegions()) ids.insert(region.id());

  const auto passes = real->facade().detectionCounts().run;
  for (int i = 0; i < 120 && real->facade().detectionCounts().run < passes + 3; ++i) {
    FrameThroughTheService();
    std::set<int> now;
    for (const auto& region : regions.GetRegions()) now.insert(region.id());
    ASSERT_EQ(now, ids) << "frame " << i << ", after " << real->facade().detectionCounts().run - passes << " passes";
  }
  EXPECT_GE(real->facade().detectionCounts().run, passes + 3);
}

// Grid mode gives each person a cell, up to the installed grid maximum, from the first layout
// after the switch on.
TEST_F(CameraEndToEndTest, GridModeGivesEveryPersonACellUpToTheInstalledMaximum) {
  Connect();
  ASSERT_NE(real, nullptr);
  std::vector<std::size_t> pairsPerLayout;
  manager->addRoiObserver(Window{}, [&](const auto& mainList, const auto&) { pairsPerLayout.push_back(mainList.size()); });
  const std::size_t people = truth.at(0).size();
  for (int i = 0; i < 150 && real->facade().rectManager()->GetRegions().size() < people; ++i) {
    FrameThroughTheService();
  }
  ASSERT_EQ(real->facade().rectManager()->GetRegions().size(), people);

  manager->displayMode->setValue(Display::grid);
  RunAll();
  pairsPerLayout.clear();
  for (int i = 0; i < 20; ++i) FrameThroughTheService();
  ASSERT_FALSE(pairsPerLayout.empty());
  for (std::size_t i = 0; i < pairsPerLayout.size(); ++i) {
    EXPECT_EQ(pairsPerLayout[i], std::min<std::size_t>(people, 4)) << "layout " << i << " after the switch";
  }
}

}  // namespace
