#include <gtest/gtest.h>

#include <cstdlib>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "DetectorFixture.h"
#include "ObjectDetector/Decoding/WorkingFrame.h"
#include "SamplePanorama.h"
#include "system/TranslationStatus.h"
#include "SampleSupport.h"

namespace {

}  // namespace

TEST(IDetectorSample, ForcedTranslatedRunFindsTheFacesOfTheSamplePanorama) {
  const auto truth = sample::ReadTruth();
  ASSERT_FALSE(truth.empty()) << "no ground truth in " << CORVALLE_SAMPLE_DIR;
  cv::VideoCapture clip(sample::ClipPath());
  ASSERT_TRUE(clip.isOpened());

  ASSERT_EQ(setenv(TranslationStatus::kForceVariable, "1", 1), 0);
  detector_test::Lines log, diagnostics;
  IDetector::Options options = IDetector::DefaultOptions(std::string(CORVALLE_DATA_DIR) + "/models");
  unsetenv(TranslationStatus::kForceVariable);
  options.system_log = log.Sink();
  options.diagnostics = diagnostics.Sink();
  IDetector detector(std::move(options));
  ASSERT_TRUE(detector.runningWithRosetta());
  ASSERT_TRUE(detector.modelLoaded()) << log.All().back();
  detector.setSrcType(true);
  const double divisor = ketrel::decoding::WorkingDivisor(sample::kSourceWidth, sample::kSourceHeight, true);

  cv::Mat frame;
  int checked = 0;
  for (int index = 0; clip.read(frame); ++index) {
    if (index % 10 != 0) continue;
    const std::vector<std::uint8_t> nv12 = sample::BgrToNv12(frame);
    detector.detect(Nv12View::Packed(nv12.data(), frame.cols, frame.rows));
    detector.WaitForRequest();
    std::vector<DetectorRect> found;
    ASSERT_TRUE(detector.TakeResult(found)) << "frame " << index;
    std::vector<rect> faces;
    for (const DetectorRect& r : found) {
      faces.push_back(rect{static_cast<float>(r.x * divisor), static_cast<float>(r.y * divisor),
                           static_cast<float>(r.width * divisor), static_cast<float>(r.height * divisor), -1});
    }
    SCOPED_TRACE(::testing::Message() << "frame " << index);
    sample::ExpectFacesMatch(truth.at(index), faces);
    ++checked;
  }
  EXPECT_GE(checked, 2);
}

// The cup's shine gives the network faces lying on their side; the service's own network keeps
// only upright ones, as the engine's detector does.
TEST(IDetectorSample, ForcedTranslatedRunFindsNoFaceInACupOfCoffee) {
  const cv::Mat coffee = cv::imread(std::string(CORVALLE_DATA_DIR) + "/fixtures/coffee.png", cv::IMREAD_COLOR);
  ASSERT_FALSE(coffee.empty()) << "coffee.png is missing (run scripts/setup)";
  cv::Mat panorama(sample::kSourceHeight, sample::kSourceWidth, CV_8UC3, cv::Scalar(120, 120, 120));
  cv::Mat scaled;
  const double k = static_cast<double>(panorama.rows) / coffee.rows;
  cv::resize(coffee, scaled, cv::Size(static_cast<int>(coffee.cols * k), panorama.rows), 0, 0, cv::INTER_AREA);
  for (int x = 0; x + scaled.cols <= panorama.cols; x += scaled.cols) scaled.copyTo(panorama(cv::Rect(x, 0, scaled.cols, scaled.rows)));
  const std::vector<std::uint8_t> nv12 = sample::BgrToNv12(panorama);

  auto facesWith = [&](bool upright) {
    ASSERT_EQ(setenv(TranslationStatus::kForceVariable, "1", 1), 0);
    detector_test::Lines log, diagnostics;
    IDetector::Options options = IDetector::DefaultOptions(std::string(CORVALLE_DATA_DIR) + "/models");
    unsetenv(TranslationStatus::kForceVariable);
    FaceNetworkSettings settings = options.network->settings();
    settings.require_upright_face = upright;
    options.network = std::make_unique<FaceNetwork>(settings);
    options.system_log = log.Sink();
    options.diagnostics = diagnostics.Sink();
    IDetector detector(std::move(options));
    ASSERT_TRUE(detector.modelLoaded()) << log.All().back();
    detector.setSrcType(true);
    detector.detect(Nv12View::Packed(nv12.data(), panorama.cols, panorama.rows));
    detector.WaitForRequest();
    std::vector<DetectorRect> found;
    ASSERT_TRUE(detector.TakeResult(found));
    if (upright) {
      for (const DetectorRect& r : found) ADD_FAILURE() << "a face at " << r.x << ", " << r.y << " size " << r.width;
    } else {
      EXPECT_FALSE(found.empty()) << "the scene no longer tests the rule";
    }
  };
  facesWith(true);
  facesWith(false);
}
