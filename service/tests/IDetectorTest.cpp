#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

#include "DetectorFixture.h"
#include <opencv2/imgproc.hpp>

#include "system/TranslationStatus.h"

using namespace detector_test;

namespace {

// The tiny model's face, (860, 860)-(1060, 1060) of the 1920-px input, for a 640 x 600 frame:
// a third of that in source pixels, less the 20-row band above the frame.
void ExpectTinyModelFace(const DetectorRect& r) {
  EXPECT_NEAR(r.x, 860 / 3.0, 0.05);
  EXPECT_NEAR(r.y, 860 / 3.0 - 20, 0.05);
  EXPECT_NEAR(r.width, 200 / 3.0, 0.05);
  EXPECT_NEAR(r.height, 200 / 3.0, 0.05);
}

class TinyModelDetector : public ::testing::Test {
 protected:
  Lines log;
  Lines diagnostics;
  IDetector detector{WithNetwork(TinyNetwork(), log, diagnostics)};
};

// Runs the real network, but can fail a request or hold it until released.
class ScriptedNetwork : public FaceNetwork {
 public:
  ScriptedNetwork() : FaceNetwork(FaceNetworkSettings::PriorBox(ModelPath("face_detector_1920.onnx"))) {}

  bool Run(const Nv12View& frame, bool is_360, std::vector<DetectorRect>& faces, std::string& error) override {
    ++runs;
    if (hold) release.get_future().wait();
    if (fail_next) {
      fail_next = false;
      faces.clear();
      error = "scripted failure";
      return false;
    }
    return FaceNetwork::Run(frame, is_360, faces, error);
  }

  std::atomic<int> runs{0};
  std::atomic<bool> fail_next{false};
  bool hold = false;
  std::promise<void> release;
};

}  // namespace

TEST_F(TinyModelDetector, BrightFrameGivesTheModelsFaceInTheWorkingFrame) {
  ASSERT_TRUE(detector.modelLoaded());
  EXPECT_EQ(log.All().at(0), "[IDetector] Setup ML Model");
  EXPECT_EQ(log.All().at(1), "[IDetector] Studio running with rosetta:true");
  GreyFrame frame(640, 600, kBright);
  detector.detect(frame.View());
  detector.WaitForRequest();

  EXPECT_FALSE(detector.inDetect());
  EXPECT_EQ(detector.src_width(), 640.0);
  EXPECT_EQ(detector.src_height(), 600.0);
  std::vector<DetectorRect> rects;
  ASSERT_TRUE(detector.TakeResult(rects));
  ASSERT_EQ(rects.size(), 1u);
  ExpectTinyModelFace(rects[0]);
  EXPECT_FALSE(detector.isUpdated());
  EXPECT_FALSE(detector.TakeResult(rects));
  EXPECT_EQ(rects.size(), 1u);

  EXPECT_EQ(log.Count("[IDetector] Start FD"), 1);
  EXPECT_EQ(log.Count("[IDetector] Stop FD observations"), 1);
  ASSERT_EQ(log.Count("[IDetector] Duration:"), 1);
  EXPECT_EQ(log.All().back().substr(log.All().back().size() - 3), " ms");
  // One line per output, the unused landmarks included.
  const std::vector<std::string> outputs = diagnostics.All();
  ASSERT_EQ(outputs.size(), 3u);
  EXPECT_NE(std::find(outputs.begin(), outputs.end(), "[1799][float32] is => (1, 151200, 2)"), outputs.end());
}

TEST(FaceNetwork, RawScoresPassThroughASoftmax) {
  // The tiny model's face score is -10 + 0.1 x blue. At blue 105 the raw value 0.5 is below the
  // threshold, its softmax against the background's 0 (0.62) above it.
  int grey = -1;
  for (int y = 16; y < 235 && grey < 0; ++y) {
    const cv::Mat luma(2, 2, CV_8UC1, cv::Scalar(y));
    const cv::Mat chroma(1, 1, CV_8UC2, cv::Scalar(128, 128));
    cv::Mat bgr;
    cv::cvtColorTwoPlane(luma, chroma, bgr, cv::COLOR_YUV2BGR_NV12);
    if (bgr.at<cv::Vec3b>(0, 0)[0] == 105) grey = y;
  }
  ASSERT_GE(grey, 0);
  GreyFrame frame(640, 600, static_cast<std::uint8_t>(grey));

  std::string error;
  FaceNetwork automatic(FaceNetworkSettings::PriorBox(ModelPath("face_detector_1920.onnx")));
  ASSERT_TRUE(automatic.Load(error)) << error;
  EXPECT_TRUE(automatic.raw_scores());  // (0, -10) on a blank input are no probabilities
  std::vector<DetectorRect> faces;
  ASSERT_TRUE(automatic.Run(frame.View(), false, faces, error)) << error;
  EXPECT_EQ(faces.size(), 1u);

  FaceNetworkSettings settings = FaceNetworkSettings::PriorBox(ModelPath("face_detector_1920.onnx"));
  settings.scores = FaceNetworkSettings::Scores::kProbabilities;
  FaceNetwork as_given(settings);
  ASSERT_TRUE(as_given.Load(error)) << error;
  ASSERT_TRUE(as_given.Run(frame.View(), false, faces, error)) << error;
  EXPECT_TRUE(faces.empty());
}

TEST_F(TinyModelDetector, NoFacePublishesAnEmptyResult) {
  GreyFrame frame(640, 600, kDark);
  detector.detect(frame.View());
  detector.WaitForRequest();
  EXPECT_TRUE(detector.isUpdated());
  EXPECT_EQ(detector.rectsCount(), 0);
  std::vector<DetectorRect> rects{{1, 2, 3, 4}};
  ASSERT_TRUE(detector.TakeResult(rects));
  EXPECT_TRUE(rects.empty());
}

TEST_F(TinyModelDetector, RequestReadsItsOwnCopyOfTheFrame) {
  GreyFrame frame(640, 600, kBright);
  detector.detect(frame.View());
  frame.Fill(kDark);  // the facade rewrites its buffer for the next frame
  detector.WaitForRequest();
  EXPECT_EQ(detector.rectsCount(), 1);
}

TEST_F(TinyModelDetector, RefusesFramesThatAreNotUsableNv12) {
  GreyFrame odd(641, 600, kBright);
  detector.detect(odd.View());
  detector.detect(Nv12View{});
  detector.WaitForRequest();
  EXPECT_FALSE(detector.inDetect());
  EXPECT_FALSE(detector.isUpdated());
  EXPECT_EQ(log.Count("[IDetector] Start FD"), 0);
  EXPECT_EQ(log.Count("[IDetector] frame 641 x 600 is not a usable NV12 frame"), 1);
}

TEST(IDetector, DetectWhileARequestRunsChangesNothing) {
  Lines log, diagnostics;
  auto network = std::make_unique<ScriptedNetwork>();
  ScriptedNetwork& scripted = *network;
  scripted.hold = true;
  IDetector detector(WithNetwork(std::move(network), log, diagnostics));
  GreyFrame first(640, 600, kBright);
  GreyFrame second(800, 600, kDark);
  detector.detect(first.View());
  const std::optional<double> started = detector.time();
  ASSERT_TRUE(detector.inDetect());
  detector.detect(second.View());
  EXPECT_EQ(detector.src_width(), 640.0);
  EXPECT_EQ(detector.time(), started);
  scripted.release.set_value();
  detector.WaitForRequest();
  EXPECT_EQ(scripted.runs.load(), 1);
  EXPECT_EQ(detector.rectsCount(), 1);  // the first frame's answer
  EXPECT_EQ(log.Count("[IDetector] Start FD"), 1);
}

TEST(IDetector, FailedRequestReturnsToIdleAndTheNextOneRuns) {
  Lines log, diagnostics;
  auto network = std::make_unique<ScriptedNetwork>();
  ScriptedNetwork& scripted = *network;
  scripted.fail_next = true;
  IDetector detector(WithNetwork(std::move(network), log, diagnostics));
  GreyFrame frame(640, 600, kBright);
  detector.detect(frame.View());
  detector.WaitForRequest();
  EXPECT_FALSE(detector.inDetect());
  EXPECT_FALSE(detector.isUpdated());
  EXPECT_EQ(log.Count("[IDetector] request failed: scripted failure"), 1);

  detector.detect(frame.View());
  detector.WaitForRequest();
  EXPECT_EQ(scripted.runs.load(), 2);
  EXPECT_TRUE(detector.isUpdated());
  EXPECT_EQ(detector.rectsCount(), 1);
}

TEST(IDetector, MissingOrUnfittingModelIsToleratedAndNeverStartsARequest) {
  struct Case {
    std::string model;
    std::string reason;
  };
  const std::string garbage = (std::filesystem::temp_directory_path() / "idetector_garbage.onnx").string();
  std::ofstream(garbage) << "not a model";
  const Case cases[] = {
      {ModelPath("no_such_model.onnx"), "[IDetector] face model not loaded: model not found: "},
      {garbage, "[IDetector] face model not loaded: model " + garbage + " cannot run: "},
      {ModelPath("face_detector_wrong_count.onnx"),
       "[IDetector] face model not loaded: outputs (1, 100, 4) (1, 100, 2) do not fit the prior-box layout"},
  };
  for (const Case& c : cases) {
    Lines log, diagnostics;
    IDetector detector(
        WithNetwork(std::make_unique<FaceNetwork>(FaceNetworkSettings::PriorBox(c.model)), log, diagnostics));
    EXPECT_FALSE(detector.modelLoaded());
    EXPECT_EQ(log.Count(c.reason), 1) << c.model;
    GreyFrame frame(640, 600, kBright);
    detector.detect(frame.View());
    detector.WaitForRequest();
    EXPECT_FALSE(detector.inDetect());
    EXPECT_FALSE(detector.isUpdated());
    EXPECT_EQ(log.Count("[IDetector] Start FD"), 0);
  }
  std::filesystem::remove(garbage);
  Lines log, diagnostics;
  IDetector without(WithNetwork(nullptr, log, diagnostics, false));
  EXPECT_FALSE(without.modelLoaded());
  EXPECT_EQ(log.All().at(1), "[IDetector] Studio running with rosetta:false");
}

TEST(IDetector, DefaultOptionsPreferTheServiceModelAndReadTheTranslationSetting) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "idetector_default_options";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  IDetector::Options shipped = IDetector::DefaultOptions(folder.string());
  ASSERT_NE(shipped.network, nullptr);
  EXPECT_EQ(shipped.network->settings().layout, FaceNetworkSettings::Layout::kBlazeFace);
  EXPECT_EQ(shipped.network->settings().model_file, (folder / IDetector::kShippedModel).string());
  EXPECT_FALSE(shipped.translated);

  std::ofstream(folder / IDetector::kModelResource) << "x";
  ASSERT_EQ(setenv(TranslationStatus::kForceVariable, "1", 1), 0);
  IDetector::Options own = IDetector::DefaultOptions(folder.string());
  unsetenv(TranslationStatus::kForceVariable);
  EXPECT_EQ(own.network->settings().layout, FaceNetworkSettings::Layout::kPriorBox);
  EXPECT_TRUE(own.translated);
  std::filesystem::remove_all(folder);
  // A relative folder would resolve against the working directory: no model instead.
  EXPECT_EQ(IDetector::DefaultOptions("models").network->settings().model_file, "");
}
