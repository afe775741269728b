// The translated-run path: the service's own face detector supplies the engine detector's rects.
#include <gtest/gtest.h>

#include "FacadeFixture.h"
#include "IDetector.h"

namespace {

// Answers one fixed face for every request, without a model file.
class OneFaceNetwork : public FaceNetwork {
 public:
  OneFaceNetwork() : FaceNetwork(FaceNetworkSettings::PriorBox("/nonexistent.onnx")) {}
  bool Load(std::string&) override { return true; }
  bool loaded() const override { return true; }
  bool Run(const Nv12View& frame, bool, std::vector<DetectorRect>& faces, std::string&) override {
    seen_width = frame.width;
    faces = {DetectorRect{10, 20, 30, 40}};
    return true;
  }
  std::atomic<int> seen_width{0};
};

}  // namespace

class FacadeTranslatedTest : public FacadeFixture {
 protected:
  void SetUp() override {
    IDetector::Options options;
    auto network = std::make_unique<OneFaceNetwork>();
    network_ = network.get();
    options.network = std::move(network);
    options.translated = true;
    options.system_log = [](const std::string&) {};
    options.diagnostics = [](const std::string&) {};
    face_detector_ = std::make_unique<IDetector>(std::move(options));

    IKetrelServiceManage::Dependencies deps;
    deps.main_queue = &main, deps.clock = &clock, deps.engine = &engine, deps.ids = &ids;
    deps.face_detector = face_detector_.get();
    deps.system_log = [](const std::string&) {};
    deps.console = [](const std::string&) {};
    facade = std::make_unique<IKetrelServiceManage>(std::move(deps));
    facade->initManager();
    facade->setup(kW, kH, 1280, 720, 32, 16, kW, kH, true, nullptr);
  }
  void TearDown() override { facade.reset(); }

  OneFaceNetwork* network_ = nullptr;
  std::unique_ptr<IDetector> face_detector_;
};

TEST_F(FacadeTranslatedTest, EachFaceResultReachesTheEngineDetectorOnce) {
  EXPECT_EQ(engine.log.With("detector.SetKetrelDetectorMode"),
            (std::vector<std::string>{"detector.SetKetrelDetectorMode caller"}));
  EXPECT_TRUE(face_detector_->srcType());
  facade->detectOnce();
  // Starts a face request on a copy of the frame; when the request finishes at once, this same
  // frame already hands its result over.
  Frame();
  face_detector_->WaitForRequest();
  EXPECT_EQ(network_->seen_width.load(), kW);
  Frame();  // the finished result goes over, unless the first frame took it
  Frame();  // nothing new
  EXPECT_EQ(engine.log.With("detector.SetDetectRects"), (std::vector<std::string>{"detector.SetDetectRects 1"}));
}
